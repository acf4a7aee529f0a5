#include "LinkdeckPwa/WebObjects/Push/PushNotification.h"

#include <limits>

#include <nlohmann/json.hpp>

#include <plat/Exception.h>

namespace LinkdeckPwa::WebObjects::Push {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

[[noreturn]] void Malformed(std::string_view member, std::string_view expected) {
    throw plat::FormatException("Push notification member \"" + std::string(member) +
                                "\" is not " + std::string(expected) + ".");
}

// The member `name`, or null when absent or null.
const json* Member(const json& object, std::string_view name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::optional<std::string> ReadText(const json& object, std::string_view name) {
    const json* value = Member(object, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        Malformed(name, "a text");
    }
    return value->get<std::string>();
}

bool ReadFlag(const json& object, std::string_view name) {
    const json* value = Member(object, name);
    if (value == nullptr) {
        return false;
    }
    if (!value->is_boolean()) {
        Malformed(name, "a flag");
    }
    return value->get<bool>();
}

template <typename Int>
Int ReadInteger(const json& object, std::string_view name) {
    const json* value = Member(object, name);
    if (value == nullptr) {
        return 0;
    }
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            Malformed(name, "an integer in range");
        }
        return static_cast<Int>(number);
    }
    if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max()) {
            Malformed(name, "an integer in range");
        }
        return static_cast<Int>(number);
    }
    Malformed(name, "an integer");
}

std::optional<std::vector<std::string>> ReadTexts(const json& object, std::string_view name) {
    const json* value = Member(object, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_array()) {
        Malformed(name, "a list");
    }
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const auto& item : *value) {
        if (!item.is_string()) {
            Malformed(name, "a list of texts");
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

std::shared_ptr<NotificationAction> ReadAction(const json& object) {
    if (!object.is_object()) {
        Malformed("actions", "a list of objects");
    }
    auto action = std::make_shared<NotificationAction>();
    action->put_Activity(ReadFlag(object, "activity"));
    action->put_Id(ReadInteger<std::int32_t>(object, "id"));
    action->put_Wearable(ReadFlag(object, "wearable"));
    action->put_Name(ReadText(object, "name"));
    action->put_Freeform(ReadFlag(object, "freeform"));
    action->put_Choices(ReadTexts(object, "choices"));
    return action;
}

std::optional<NotificationActionList> ReadActions(const json& object) {
    const json* value = Member(object, "actions");
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_array()) {
        Malformed("actions", "a list");
    }
    NotificationActionList actions;
    actions.reserve(value->size());
    for (const auto& item : *value) {
        actions.push_back(ReadAction(item));
    }
    return actions;
}

template <typename T>
ordered_json OrNull(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json ActionJson(const NotificationAction& action) {
    ordered_json out = ordered_json::object();
    out["activity"] = action.get_Activity();
    out["id"] = action.get_Id();
    out["wearable"] = action.get_Wearable();
    out["name"] = OrNull(action.get_Name());
    out["freeform"] = action.get_Freeform();
    out["choices"] = OrNull(action.get_Choices());
    return out;
}

}  // namespace

std::shared_ptr<PushNotification> PushNotification::FromJson(std::string_view text) {
    const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw plat::FormatException("Push notification content is not a JSON object.");
    }
    auto notification = std::make_shared<PushNotification>();
    notification->type_ = ReadText(parsed, "type");
    notification->ids_ = ReadTexts(parsed, "ids");
    notification->title_ = ReadText(parsed, "title");
    notification->id_ = ReadText(parsed, "id");
    notification->message_ = ReadText(parsed, "message");
    notification->iconUrl_ = ReadText(parsed, "iconUrl");
    notification->extra_ = ReadText(parsed, "extra");
    notification->timestamp_ = ReadInteger<std::int64_t>(parsed, "timestamp");
    notification->packageName_ = ReadText(parsed, "packageName");
    notification->actions_ = ReadActions(parsed);
    notification->syncId_ = ReadInteger<std::int32_t>(parsed, "syncId");
    return notification;
}

std::string PushNotification::ToJson(int indent) const {
    ordered_json out = ordered_json::object();
    out["type"] = OrNull(type_);
    out["ids"] = OrNull(ids_);
    out["title"] = OrNull(title_);
    out["id"] = OrNull(id_);
    out["message"] = OrNull(message_);
    out["iconUrl"] = OrNull(iconUrl_);
    out["extra"] = OrNull(extra_);
    out["timestamp"] = timestamp_;
    out["packageName"] = OrNull(packageName_);
    if (actions_) {
        ordered_json actions = ordered_json::array();
        for (const auto& action : *actions_) {
            actions.push_back(action ? ActionJson(*action) : ordered_json(nullptr));
        }
        out["actions"] = std::move(actions);
    } else {
        out["actions"] = nullptr;
    }
    out["syncId"] = syncId_;
    // Replacement keeps a text that is not UTF-8 from failing the whole message.
    return out.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

std::shared_ptr<PushNotification> PushNotification::ForScript() const {
    auto copy = std::make_shared<PushNotification>(*this);
    for (auto* text : {&copy->extra_, &copy->iconUrl_, &copy->id_, &copy->message_,
                       &copy->packageName_, &copy->title_, &copy->type_}) {
        if (!*text) {
            *text = std::string();
        }
    }
    if (!copy->ids_) {
        copy->ids_.emplace();
    }
    NotificationActionList actions;
    if (actions_) {
        for (const auto& action : *actions_) {
            if (!action) {
                continue;
            }
            auto adjusted = std::make_shared<NotificationAction>(*action);
            if (!adjusted->get_Name()) {
                adjusted->put_Name(std::string());
            }
            actions.push_back(std::move(adjusted));
        }
    }
    copy->actions_ = std::move(actions);
    return copy;
}

bool PushNotification::Equals(const PushNotification& other) const {
    const auto sameActions = [&] {
        if (actions_.has_value() != other.actions_.has_value()) {
            return false;
        }
        if (!actions_) {
            return true;
        }
        if (actions_->size() != other.actions_->size()) {
            return false;
        }
        for (std::size_t i = 0; i < actions_->size(); ++i) {
            const auto& mine = (*actions_)[i];
            const auto& theirs = (*other.actions_)[i];
            if (mine && theirs ? !(*mine == *theirs) : mine != theirs) {
                return false;
            }
        }
        return true;
    };
    return type_ == other.type_ && ids_ == other.ids_ && title_ == other.title_ &&
           id_ == other.id_ && message_ == other.message_ && iconUrl_ == other.iconUrl_ &&
           extra_ == other.extra_ && timestamp_ == other.timestamp_ &&
           packageName_ == other.packageName_ && syncId_ == other.syncId_ && sameActions();
}

}  // namespace LinkdeckPwa::WebObjects::Push
