#pragma once

// The text form of a background-task message: one JSON object whose member names are the
// message's keys and whose member values are JSON strings, each holding the JSON text of the
// kernel's tagged form of that key's value ({"type": ..., "value": ...}, see plat::ValueSet).
// Every value kind reads back as the kind it was sent with, and reading makes nothing but
// the kernel's kinds, nested no deeper than plat::ValueSet::kMaxNestingDepth.
//
// Threads: any; holds no state.

#include <memory>
#include <optional>
#include <string>

#include "Common/Ipc/IIpcSerialization.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Ipc::Impl {

class JsonIpcSerialization final : public Brindlewave::Ipc::IIpcSerialization {
public:
    [[nodiscard]] static std::shared_ptr<JsonIpcSerialization> Create(plat::ioc::Resolver& resolver);

    // Throws plat::FormatException for a key or string value that is not UTF-8.
    [[nodiscard]] std::string Serialize(const plat::ValueSet& message) override;
    // Throws Brindlewave::Ipc::DeserializationException for text that is not such an object.
    [[nodiscard]] std::optional<plat::ValueSet> Deserialize(const std::string& text) override;
};

}  // namespace LinkdeckSession::Ipc::Impl
