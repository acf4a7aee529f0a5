#pragma once

// The control protocol between the app's processes and the background task host, spoken over
// the host's socket at <runtime dir>/linkdeck/bgtaskhost. Each frame is a 4-byte big-endian
// length, then that many bytes of UTF-8 JSON, one object with a "kind":
//
//   to the host   {"kind": "activate", "instance": <guid>, "task": <guid>, "name": <text>,
//                  "entryPoint": <text>, "trigger": null | {"kind": "application",
//                  "arguments": <the tagged JSON form of a ValueSet>}}
//                 {"kind": "cancel", "instance": <guid> | null, "task": <guid> | null,
//                  "reason": <BackgroundTaskCancellationReason>}   (exactly one of the two)
//   from the host {"kind": "canceled", "task": <guid> | null, "instances": [<guid>, ...]}
//                  (the answer to a cancel: the instances it reached)
//                 {"kind": "ended", "instance": <guid>}   (to every connection)
//
// Guids are in their braced text form. A frame whose length exceeds kMaxHostFrameBytes, or
// whose body is not one of these shapes, is refused: the receiver closes that connection only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plat/Guid.h"
#include "plat/ValueSet.h"
#include "plat/appmodel/BackgroundTaskTypes.h"

namespace plat::appmodel::hostframes {

inline constexpr std::size_t kMaxHostFrameBytes = 4u * 1024u * 1024u;

struct Activate {
    Guid instance;
    Guid task;
    std::string name;
    std::string entryPoint;
    // The application trigger's arguments; none for a trigger whose details stay behind.
    std::optional<ValueSet> applicationArguments;
};

struct Cancel {
    // Exactly one is set.
    std::optional<Guid> instance;
    std::optional<Guid> task;
    BackgroundTaskCancellationReason reason = BackgroundTaskCancellationReason::Abort;
};

struct Canceled {
    std::optional<Guid> task;
    std::vector<Guid> instances;
};

struct Ended {
    Guid instance;
};

using Frame = std::variant<Activate, Cancel, Canceled, Ended>;

// The frame's JSON body (no length). Throws plat::FormatException for text that is not UTF-8.
[[nodiscard]] std::string ToJsonText(const Frame& frame);
// The frame's bytes on the wire. Throws plat::FormatException for text that is not UTF-8 or a
// body over kMaxHostFrameBytes.
[[nodiscard]] std::vector<std::uint8_t> Encode(const Frame& frame);
// Throws plat::FormatException for a body that is no valid frame.
[[nodiscard]] Frame Parse(std::string_view body);

// Cuts frames out of the bytes of a stream.
class Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void Append(const std::uint8_t* data, std::size_t size);
    // The next complete frame, or none yet. Throws plat::FormatException for a length over
    // kMaxHostFrameBytes (before the body arrives) and for a body that is no valid frame.
    [[nodiscard]] std::optional<Frame> Next();

private:
    struct Buffer;
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace plat::appmodel::hostframes
