#include "plat/appmodel/BackgroundTaskHostFrames.h"

#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "LengthPrefixedFrames.h"
#include "plat/Exception.h"

namespace plat::appmodel::hostframes {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kActivate = "activate";
constexpr std::string_view kCancel = "cancel";
constexpr std::string_view kCanceled = "canceled";
constexpr std::string_view kEnded = "ended";
constexpr std::string_view kApplication = "application";

Json OptionalGuid(const std::optional<Guid>& guid) {
    return guid ? Json(guid->ToString()) : Json(nullptr);
}

struct ToJsonVisitor {
    Json operator()(const Activate& frame) const {
        Json body;
        body["kind"] = kActivate;
        body["instance"] = frame.instance.ToString();
        body["task"] = frame.task.ToString();
        body["name"] = frame.name;
        body["entryPoint"] = frame.entryPoint;
        if (frame.applicationArguments) {
            Json trigger;
            trigger["kind"] = kApplication;
            trigger["arguments"] = frame.applicationArguments->ToJson();
            body["trigger"] = std::move(trigger);
        } else {
            body["trigger"] = nullptr;
        }
        return body;
    }
    Json operator()(const Cancel& frame) const {
        Json body;
        body["kind"] = kCancel;
        body["instance"] = OptionalGuid(frame.instance);
        body["task"] = OptionalGuid(frame.task);
        body["reason"] = static_cast<std::int32_t>(frame.reason);
        return body;
    }
    Json operator()(const Canceled& frame) const {
        Json body;
        body["kind"] = kCanceled;
        body["task"] = OptionalGuid(frame.task);
        body["instances"] = Json::array();
        for (const auto& instance : frame.instances) {
            body["instances"].push_back(instance.ToString());
        }
        return body;
    }
    Json operator()(const Ended& frame) const {
        Json body;
        body["kind"] = kEnded;
        body["instance"] = frame.instance.ToString();
        return body;
    }
};

const Json& Member(const Json& body, const char* name) {
    const auto found = body.find(name);
    if (found == body.end()) {
        throw FormatException(std::string("The frame has no \"") + name + "\".");
    }
    return *found;
}

std::string Text(const Json& body, const char* name) {
    const auto& value = Member(body, name);
    if (!value.is_string()) {
        throw FormatException(std::string("The frame's \"") + name + "\" is no text.");
    }
    return value.get<std::string>();
}

Guid GuidOf(const Json& value, const char* name) {
    std::optional<Guid> guid;
    if (value.is_string()) {
        guid = Guid::TryParse(value.get_ref<const std::string&>());
    }
    if (!guid) {
        throw FormatException(std::string("The frame's \"") + name + "\" is no guid.");
    }
    return *guid;
}

std::optional<Guid> OptionalGuidOf(const Json& body, const char* name) {
    const auto& value = Member(body, name);
    if (value.is_null()) {
        return std::nullopt;
    }
    return GuidOf(value, name);
}

Activate ParseActivate(const Json& body) {
    Activate frame;
    frame.instance = GuidOf(Member(body, "instance"), "instance");
    frame.task = GuidOf(Member(body, "task"), "task");
    frame.name = Text(body, "name");
    frame.entryPoint = Text(body, "entryPoint");
    if (frame.entryPoint.empty()) {
        throw FormatException("The frame's \"entryPoint\" is empty.");
    }
    const auto& trigger = Member(body, "trigger");
    if (!trigger.is_null()) {
        if (!trigger.is_object() || Text(trigger, "kind") != kApplication) {
            throw FormatException("The frame's \"trigger\" is of no known kind.");
        }
        frame.applicationArguments = ValueSet::FromJson(Member(trigger, "arguments"));
    }
    return frame;
}

Cancel ParseCancel(const Json& body) {
    Cancel frame;
    frame.instance = OptionalGuidOf(body, "instance");
    frame.task = OptionalGuidOf(body, "task");
    if (frame.instance.has_value() == frame.task.has_value()) {
        throw FormatException("A cancel names either an instance or a task.");
    }
    const auto& reason = Member(body, "reason");
    if (!reason.is_number_integer() || reason.get<std::int64_t>() < 0 ||
        reason.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
        throw FormatException("The frame's \"reason\" is no cancellation reason.");
    }
    frame.reason = static_cast<BackgroundTaskCancellationReason>(reason.get<std::int32_t>());
    return frame;
}

Canceled ParseCanceled(const Json& body) {
    Canceled frame;
    frame.task = OptionalGuidOf(body, "task");
    const auto& instances = Member(body, "instances");
    if (!instances.is_array()) {
        throw FormatException("The frame's \"instances\" is no list.");
    }
    for (const auto& instance : instances) {
        frame.instances.push_back(GuidOf(instance, "instances"));
    }
    return frame;
}

}  // namespace

std::string ToJsonText(const Frame& frame) {
    try {
        return std::visit(ToJsonVisitor{}, frame).dump();
    } catch (const Json::exception& error) {
        throw FormatException(std::string("The frame cannot be carried: ") + error.what());
    }
}

std::vector<std::uint8_t> Encode(const Frame& frame) {
    const auto text = ToJsonText(frame);
    if (text.size() > kMaxHostFrameBytes) {
        throw FormatException("The frame is larger than a frame may carry.");
    }
    return detail::PrefixWithLength(text);
}

Frame Parse(std::string_view text) {
    const Json body = detail::ParseJsonObject(text);
    const auto kind = Text(body, "kind");
    if (kind == kActivate) {
        return ParseActivate(body);
    }
    if (kind == kCancel) {
        return ParseCancel(body);
    }
    if (kind == kCanceled) {
        return ParseCanceled(body);
    }
    if (kind == kEnded) {
        return Ended{GuidOf(Member(body, "instance"), "instance")};
    }
    throw FormatException("Unknown frame kind: " + kind);
}

struct Reader::Buffer {
    detail::LengthPrefixedReader reader;
};

Reader::Reader() : buffer_(std::make_unique<Buffer>()) {}
Reader::~Reader() = default;

void Reader::Append(const std::uint8_t* data, std::size_t size) {
    buffer_->reader.Append(data, size);
}

std::optional<Frame> Reader::Next() {
    auto body = buffer_->reader.Next(kMaxHostFrameBytes);
    if (!body) {
        return std::nullopt;
    }
    return Parse(*body);
}

}  // namespace plat::appmodel::hostframes
