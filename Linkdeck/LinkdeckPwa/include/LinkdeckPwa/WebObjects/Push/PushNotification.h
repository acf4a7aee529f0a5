#pragma once

// A phone notification pushed to the PC, as the phone's JSON carries it and as script sees it.
// Texts and lists may be null (absent in the JSON); ForScript gives the copy script expects,
// with nulls replaced. Plain value objects, used on one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LinkdeckPwa::WebObjects::Push {

class NotificationAction final {
public:
    [[nodiscard]] bool get_Activity() const noexcept { return activity_; }
    [[nodiscard]] const std::optional<std::vector<std::string>>& get_Choices() const noexcept {
        return choices_;
    }
    [[nodiscard]] bool get_Freeform() const noexcept { return freeform_; }
    [[nodiscard]] std::int32_t get_Id() const noexcept { return id_; }
    [[nodiscard]] const std::optional<std::string>& get_Name() const noexcept { return name_; }
    [[nodiscard]] bool get_Wearable() const noexcept { return wearable_; }
    void put_Activity(bool value) noexcept { activity_ = value; }
    void put_Choices(std::optional<std::vector<std::string>> value) { choices_ = std::move(value); }
    void put_Freeform(bool value) noexcept { freeform_ = value; }
    void put_Id(std::int32_t value) noexcept { id_ = value; }
    void put_Name(std::optional<std::string> value) { name_ = std::move(value); }
    void put_Wearable(bool value) noexcept { wearable_ = value; }

    friend bool operator==(const NotificationAction&, const NotificationAction&) = default;

private:
    bool activity_ = false;
    std::int32_t id_ = 0;
    bool wearable_ = false;
    std::optional<std::string> name_;
    bool freeform_ = false;
    std::optional<std::vector<std::string>> choices_;
};

using NotificationActionList = std::vector<std::shared_ptr<NotificationAction>>;

class PushNotification final {
public:
    // The notification in `json`. plat::FormatException for text that is not a JSON object,
    // a member of the wrong type or an integer out of its member's range. Missing or null
    // members stay null (texts, lists) or 0/false.
    [[nodiscard]] static std::shared_ptr<PushNotification> FromJson(std::string_view json);
    // The JSON object with every member in the model's order, nulls written as null;
    // `indent` as nlohmann's dump takes it (-1: compact).
    [[nodiscard]] std::string ToJson(int indent = -1) const;

    // A copy for script: null texts become "", null lists empty, each action's null name "";
    // choices stay as they are.
    [[nodiscard]] std::shared_ptr<PushNotification> ForScript() const;

    [[nodiscard]] const std::optional<NotificationActionList>& get_Actions() const noexcept {
        return actions_;
    }
    [[nodiscard]] const std::optional<std::string>& get_Extra() const noexcept { return extra_; }
    [[nodiscard]] const std::optional<std::string>& get_IconUrl() const noexcept { return iconUrl_; }
    [[nodiscard]] const std::optional<std::string>& get_Id() const noexcept { return id_; }
    [[nodiscard]] const std::optional<std::vector<std::string>>& get_Ids() const noexcept {
        return ids_;
    }
    [[nodiscard]] const std::optional<std::string>& get_Message() const noexcept { return message_; }
    [[nodiscard]] const std::optional<std::string>& get_PackageName() const noexcept {
        return packageName_;
    }
    [[nodiscard]] std::int32_t get_SyncId() const noexcept { return syncId_; }
    [[nodiscard]] std::int64_t get_Timestamp() const noexcept { return timestamp_; }
    [[nodiscard]] const std::optional<std::string>& get_Title() const noexcept { return title_; }
    [[nodiscard]] const std::optional<std::string>& get_Type() const noexcept { return type_; }
    void put_Actions(std::optional<NotificationActionList> value) { actions_ = std::move(value); }
    void put_Extra(std::optional<std::string> value) { extra_ = std::move(value); }
    void put_IconUrl(std::optional<std::string> value) { iconUrl_ = std::move(value); }
    void put_Id(std::optional<std::string> value) { id_ = std::move(value); }
    void put_Ids(std::optional<std::vector<std::string>> value) { ids_ = std::move(value); }
    void put_Message(std::optional<std::string> value) { message_ = std::move(value); }
    void put_PackageName(std::optional<std::string> value) { packageName_ = std::move(value); }
    void put_SyncId(std::int32_t value) noexcept { syncId_ = value; }
    void put_Timestamp(std::int64_t value) noexcept { timestamp_ = value; }
    void put_Title(std::optional<std::string> value) { title_ = std::move(value); }
    void put_Type(std::optional<std::string> value) { type_ = std::move(value); }

    // Equal members, actions compared by value.
    [[nodiscard]] bool Equals(const PushNotification& other) const;

private:
    std::optional<std::string> type_;
    std::optional<std::vector<std::string>> ids_;
    std::optional<std::string> title_;
    std::optional<std::string> id_;
    std::optional<std::string> message_;
    std::optional<std::string> iconUrl_;
    std::optional<std::string> extra_;
    std::int64_t timestamp_ = 0;
    std::optional<std::string> packageName_;
    std::optional<NotificationActionList> actions_;
    std::int32_t syncId_ = 0;
};

}  // namespace LinkdeckPwa::WebObjects::Push
