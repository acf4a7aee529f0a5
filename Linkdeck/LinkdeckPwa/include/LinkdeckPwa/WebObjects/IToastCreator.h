#pragma once

// What the page asks of whatever shows its toasts. Members in slot order.

#include <cstdint>
#include <optional>
#include <string>

#include <plat/Task.h>

namespace LinkdeckPwa::WebObjects {

enum class ToastType : std::int32_t {
    Share = 0,
    Sms = 1,
    App = 2,
    Error = 3,
    Collection = 4,
    RejectWithSms = 5,
    Welcome = 6,
    IncomingCall = 7,
};

enum class ActivationType : std::int32_t {
    Activate = 0,
    Reply = 1,
    Dismiss = 2,
    Mute = 3,
};

class IToastCreator {
public:
    IToastCreator() = default;
    IToastCreator(const IToastCreator&) = delete;
    IToastCreator& operator=(const IToastCreator&) = delete;
    virtual ~IToastCreator() = default;

    [[nodiscard]] virtual std::optional<std::string> BuildActivationString(
        ActivationType activationType, ToastType toastType, std::optional<std::string> data) = 0;
    [[nodiscard]] virtual plat::Task<void> CreateToastCollection(std::string id, std::string title,
                                                                 std::string iconUri,
                                                                 std::string launchArgs) = 0;
    [[nodiscard]] virtual plat::Task<void> RemoveAllToasts(bool fromCollections) = 0;
    [[nodiscard]] virtual plat::Task<void> RemoveToast(std::string tag, std::string collectionId) = 0;
    [[nodiscard]] virtual plat::Task<void> RemoveToastCollection(std::string id) = 0;
    [[nodiscard]] virtual plat::Task<void> ShowToastV3(ToastType type, std::string tag,
                                                       std::string xmlString, bool showInActionCenter,
                                                       std::int64_t expireTime, bool supressPopup,
                                                       std::string collectionId) = 0;
};

// Stands in where no toasts are shown: every request completes at once and does nothing.
class DummyToastCreator final : public IToastCreator {
public:
    [[nodiscard]] std::optional<std::string> BuildActivationString(
        ActivationType, ToastType, std::optional<std::string>) override {
        return std::nullopt;
    }
    [[nodiscard]] plat::Task<void> CreateToastCollection(std::string, std::string, std::string,
                                                         std::string) override {
        return plat::CompletedTask();
    }
    [[nodiscard]] plat::Task<void> RemoveAllToasts(bool) override { return plat::CompletedTask(); }
    [[nodiscard]] plat::Task<void> RemoveToast(std::string, std::string) override {
        return plat::CompletedTask();
    }
    [[nodiscard]] plat::Task<void> RemoveToastCollection(std::string) override {
        return plat::CompletedTask();
    }
    [[nodiscard]] plat::Task<void> ShowToastV3(ToastType, std::string, std::string, bool,
                                               std::int64_t, bool, std::string) override {
        return plat::CompletedTask();
    }
};

}  // namespace LinkdeckPwa::WebObjects
