#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"

#include <nlohmann/json.hpp>

#include <string_view>

#include "Common/Ipc/IpcExceptions.h"
#include "plat/Exception.h"

namespace LinkdeckSession::Ipc::Impl {
namespace {

using Json = nlohmann::ordered_json;

// The one member of the set each value travels in, so the kernel's own tagged form (and
// its limits) serves for a single value.
constexpr std::string_view kCarrier = "v";

[[noreturn]] void Malformed(const std::string& why) {
    throw Brindlewave::Ipc::DeserializationException("Invalid message: " + why);
}

// The outer object: only string members, nothing nested.
Json ParseOuter(const std::string& text) {
    const Json::parser_callback_t flat = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth > 0) {
            throw plat::FormatException("a member is not a string");
        }
        return true;
    };
    try {
        return Json::parse(text, flat);
    } catch (const nlohmann::json::exception& error) {
        Malformed(error.what());
    } catch (const plat::FormatException& error) {
        Malformed(error.Message());
    }
}

plat::Value ReadValue(const std::string& key, const std::string& inner) {
    // A complete JSON text on its own, so the concatenation below cannot change its meaning.
    if (!Json::accept(inner)) {
        Malformed("the value of \"" + key + "\" is not JSON");
    }
    try {
        auto carrier = plat::ValueSet::FromJsonString("{\"v\":" + inner + "}");
        return *carrier.Find(kCarrier);
    } catch (const plat::FormatException& error) {
        Malformed("the value of \"" + key + "\": " + error.Message());
    }
}

}  // namespace

std::shared_ptr<JsonIpcSerialization> JsonIpcSerialization::Create(plat::ioc::Resolver&) {
    return std::make_shared<JsonIpcSerialization>();
}

std::string JsonIpcSerialization::Serialize(const plat::ValueSet& message) {
    // Validates every key and text as UTF-8 first; dump below would otherwise throw its own.
    (void)message.ToJsonString();
    Json outer = Json::object();
    for (const auto& [key, value] : message) {
        plat::ValueSet carrier;
        carrier.Insert(std::string(kCarrier), value);
        outer[key] = carrier.ToJson()[std::string(kCarrier)].dump();
    }
    return outer.dump();
}

std::optional<plat::ValueSet> JsonIpcSerialization::Deserialize(const std::string& text) {
    const Json outer = ParseOuter(text);
    if (!outer.is_object()) {
        Malformed("not an object");
    }
    plat::ValueSet message;
    for (const auto& [key, member] : outer.items()) {
        if (!member.is_string()) {
            Malformed("the member \"" + key + "\" is not a string");
        }
        message.Insert(key, ReadValue(key, member.get<std::string>()));
    }
    return message;
}

}  // namespace LinkdeckSession::Ipc::Impl
