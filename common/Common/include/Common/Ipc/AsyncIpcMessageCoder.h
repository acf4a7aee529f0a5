#pragma once

// The messages of the two-phase request/result protocol that AsyncIpcPipe speaks.
//
//   request       {"type": "message", "payload": <set>[, "id": <int32>]}  (id only when a
//                 result is wanted)
//   status reply  {"status": "ok"} when the received set has a "type" key at all, else
//                 {"status": "error"}; the immediate answer to every received set
//   result        {"type": "result", "payload": <set>, "id": <int32 of the request>}, sent
//                 later as a message of its own
//
// Stateless; every member is pure apart from allocating new sets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plat/Exception.h"
#include "plat/ValueSet.h"

namespace Brindlewave::Ipc {

class AsyncIpcMessageCoder {
public:
    struct Constants {
        static constexpr std::string_view Type = "type";
        static constexpr std::string_view TypeMessage = "message";
        static constexpr std::string_view TypeResult = "result";
        static constexpr std::string_view Payload = "payload";
        static constexpr std::string_view Id = "id";
        static constexpr std::string_view Status = "status";
        static constexpr std::string_view StatusOk = "ok";
        static constexpr std::string_view StatusError = "error";
    };

    [[nodiscard]] plat::ValueSet BuildMessageRequest(plat::ValueSet message) const;
    [[nodiscard]] plat::ValueSet BuildMessageRequest(plat::ValueSet message, std::int32_t id) const;
    [[nodiscard]] plat::ValueSet BuildResultRequest(plat::ValueSet result, std::int32_t id) const;
    // The status reply: it looks at nothing but the presence of "type".
    [[nodiscard]] plat::ValueSet BuildResponse(const plat::ValueSet& request) const;
    // The payload when "type" is "message" (or "result"); none otherwise.
    [[nodiscard]] std::optional<plat::ValueSet> TryParseMessage(
        const plat::ValueSet& request) const;
    [[nodiscard]] std::optional<plat::ValueSet> TryParseResult(const plat::ValueSet& request) const;
    // The int32 "id" when present (a present id of another kind throws, as GetRequestValue).
    [[nodiscard]] std::optional<std::int32_t> TryGetIdFromRequest(
        const plat::ValueSet& request) const;
    // Throws IpcException "Invalid response, no status" without "status", and "Invalid
    // status=<text>" when it is not "ok".
    void ValidateResponse(const plat::ValueSet& message) const;

    // The value under `key` as a T, or T's empty value when the key is absent. A present value
    // of another kind throws plat::InvalidCastException. T is one of the kinds a plat::Value
    // holds (std::string, std::int32_t, plat::ValueSet, ...).
    template <typename T>
    [[nodiscard]] static T GetRequestValue(const plat::ValueSet& message, std::string_view key) {
        const plat::Value* value = message.Find(key);
        if (value == nullptr) {
            return T{};
        }
        if (const T* typed = value->TryGet<T>()) {
            return *typed;
        }
        throw plat::InvalidCastException("The value under \"" + std::string(key) + "\" is a " +
                                         std::string(plat::KindName(value->Kind())) + ".");
    }

private:
    [[nodiscard]] std::optional<plat::ValueSet> TryParse(const plat::ValueSet& request,
                                                         std::string_view type) const;
};

}  // namespace Brindlewave::Ipc
