/*
 * Converts app-service frames to length-prefixed JSON and back. Encoding builds the JSON body,
 * checks its size and adds the prefix; reading collects stream bytes, takes one whole body at a
 * time and parses it strictly. A missing or mistyped field is reported as FormatException, while
 * an oversized outgoing body gives an empty result.
 */
#include "AppServiceFrames.h"

#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "plat/Exception.h"

namespace plat::appmodel::detail {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kRequest = "request";
constexpr std::string_view kResponse = "response";
constexpr std::string_view kClose = "close";

std::string_view KindText(AppServiceFrame::Kind kind) {
    switch (kind) {
        case AppServiceFrame::Kind::Request:
            return kRequest;
        case AppServiceFrame::Kind::Response:
            return kResponse;
        case AppServiceFrame::Kind::Close:
            return kClose;
    }
    return kRequest;
}

std::int32_t Int32Member(const Json& body, const char* name) {
    const auto found = body.find(name);
    // A value written as 1.0 is refused too, since the parser stores it as floating point.
    if (found == body.end() || !found->is_number_integer()) {
        throw FormatException(std::string("The frame has no integer \"") + name + "\".");
    }
    // Read as 64 bits first so that the narrowing can be checked: 2147483647 passes, while
    // 2147483648 throws instead of wrapping to a negative number.
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw FormatException(std::string("The frame's \"") + name + "\" is out of range.");
    }
    return static_cast<std::int32_t>(value);
}

AppServiceFrame Parse(std::string_view text) {
    const Json body = ParseJsonObject(text);
    AppServiceFrame frame;
    const auto kind = body.find("kind");
    if (kind == body.end() || !kind->is_string()) {
        throw FormatException("The frame has no \"kind\".");
    }
    const auto& kindText = kind->get_ref<const std::string&>();
    if (kindText == kRequest) {
        frame.kind = AppServiceFrame::Kind::Request;
    } else if (kindText == kResponse) {
        frame.kind = AppServiceFrame::Kind::Response;
    } else if (kindText == kClose) {
        frame.kind = AppServiceFrame::Kind::Close;
    } else {
        throw FormatException("Unknown frame kind: " + kindText);
    }
    frame.id = Int32Member(body, "id");
    // Any int32 is accepted; whether it names a known status is not checked here.
    frame.status = Int32Member(body, "status");
    const auto message = body.find("message");
    if (message == body.end()) {
        throw FormatException("The frame has no \"message\".");
    }
    frame.message = ValueSet::FromJson(*message);
    return frame;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeFrame(const AppServiceFrame& frame) {
    std::string text;
    try {
        Json body;
        body["kind"] = KindText(frame.kind);
        body["id"] = frame.id;
        body["status"] = frame.status;
        body["message"] = frame.message.ToJson();
        // dump() throws on text that is not UTF-8; the catch keeps the JSON library's exception
        // type from reaching callers.
        text = body.dump();
    } catch (const Json::exception& error) {
        throw FormatException(std::string("The message cannot be carried: ") + error.what());
    }
    // Measured after serialization, so escapes count, and without the prefix: a body of 16777216
    // bytes passes, one byte more gives no frame.
    if (text.size() > kMaxFrameBytes) {
        return std::nullopt;
    }
    return PrefixWithLength(text);
}

void FrameReader::Append(const std::vector<std::uint8_t>& bytes) {
    reader_.Append(bytes.data(), bytes.size());
}

// One Append can complete several frames, so a caller repeats this until it returns nothing.
std::optional<AppServiceFrame> FrameReader::Next() {
    auto body = reader_.Next(kMaxFrameBytes);
    if (!body) {
        return std::nullopt;
    }
    return Parse(*body);
}

}  // namespace plat::appmodel::detail
