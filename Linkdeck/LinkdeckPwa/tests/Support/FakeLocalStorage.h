#pragma once

#include <map>
#include <optional>
#include <string>

#include "LinkdeckPwa/WebObjects/LocalStorage/ILocalStorage.h"
#include "plat/TaskCombinators.h"

namespace LinkdeckPwa::Testing {

// Only the three calls the downloads-folder provider makes hold items; the rest are inert.
class FakeLocalStorage : public WebObjects::LocalStorage::ILocalStorage {
public:
    void SetCipher(std::shared_ptr<Brindlewave::Cipher::ICipher>) override {}
    bool HasKey(const std::string& key) override { return items_.contains(key); }
    std::string GetItem(const std::string& key) override { return items_.at(key); }
    void SetItem(const std::string& key, const std::optional<std::string>& value) override {
        items_[key] = value.value_or(WebObjects::LocalStorage::NullRepresentation);
    }
    void RemoveItem(const std::string& key) override { items_.erase(key); }
    std::string KeyAt(std::int32_t) override { return {}; }
    void Clear() override { items_.clear(); }
    std::int64_t GetLength() override { return static_cast<std::int64_t>(items_.size()); }
    plat::Task<void> Init() override { return plat::CompletedTask(); }
    plat::Task<void> Fini() override { return plat::CompletedTask(); }

private:
    std::map<std::string, std::string> items_;
};

}  // namespace LinkdeckPwa::Testing
