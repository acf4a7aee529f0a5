#pragma once

// The text form of the messages of a stream channel.
//
// Threads: any, at once.

#include <optional>
#include <string>

#include "plat/ValueSet.h"

namespace Brindlewave::Ipc {

class IIpcSerialization {
public:
    IIpcSerialization() = default;
    IIpcSerialization(const IIpcSerialization&) = delete;
    IIpcSerialization& operator=(const IIpcSerialization&) = delete;
    virtual ~IIpcSerialization() = default;

    [[nodiscard]] virtual std::string Serialize(const plat::ValueSet& clear) = 0;
    // `encrypted` holds the already decrypted text (the name is the interface's). Throws for
    // text that is no message; none for a text that holds nothing to deliver.
    [[nodiscard]] virtual std::optional<plat::ValueSet> Deserialize(
        const std::string& encrypted) = 0;
};

}  // namespace Brindlewave::Ipc
