#pragma once

// The decoded content of a toast activation, handed to script: which toast, which action, its
// percent-decoded data and the user's input by input id. A plain value object, used on one
// thread at a time.

#include <memory>
#include <optional>
#include <string>

#include "LinkdeckPwa/WebObjects/IToastCreator.h"
#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"

namespace LinkdeckPwa::WebObjects {

class ToastData final {
public:
    ToastData() = default;
    ToastData(ToastType toastType, std::string data, ActivationType activationType,
              std::shared_ptr<StringDictionary> userInput)
        : toastType_(toastType),
          data_(std::move(data)),
          activationType_(activationType),
          userInput_(std::move(userInput)) {}

    // Script's four-argument constructor; null data is "".
    [[nodiscard]] static std::shared_ptr<ToastData> Create(ToastType toastType,
                                                           std::optional<std::string> data,
                                                           ActivationType activationType,
                                                           std::shared_ptr<StringDictionary> userInput) {
        return std::make_shared<ToastData>(toastType, std::move(data).value_or(""), activationType,
                                           std::move(userInput));
    }

    [[nodiscard]] ActivationType get_activationType() const noexcept { return activationType_; }
    [[nodiscard]] const std::string& get_data() const noexcept { return data_; }
    [[nodiscard]] ToastType get_toastType() const noexcept { return toastType_; }
    [[nodiscard]] std::shared_ptr<StringDictionary> get_userInput() const { return userInput_; }
    void put_activationType(ActivationType value) noexcept { activationType_ = value; }
    void put_data(std::string value) { data_ = std::move(value); }
    void put_toastType(ToastType value) noexcept { toastType_ = value; }
    void put_userInput(std::shared_ptr<StringDictionary> value) { userInput_ = std::move(value); }

private:
    ToastType toastType_ = ToastType::Share;
    std::string data_;
    ActivationType activationType_ = ActivationType::Activate;
    std::shared_ptr<StringDictionary> userInput_;
};

}  // namespace LinkdeckPwa::WebObjects
