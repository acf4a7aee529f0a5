#pragma once

// A string map that enumerates in slot order: each item takes the slot it was inserted into,
// a removed item's slot goes to the next insertion, and several freed slots are reused newest
// freed first. The local storage's KeyAt and its file follow this order.
//
// Not thread-safe: the owner guards it.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace LinkdeckPwa::WebObjects::LocalStorage {

class SlotMap {
public:
    using Value = std::optional<std::string>;  // none: stored as null
    using Item = std::pair<std::string, Value>;

    // The item's value; none when absent (and a null item is a present none).
    [[nodiscard]] const Value* Find(const std::string& key) const;
    void Set(const std::string& key, Value value);
    bool Remove(const std::string& key);
    void Clear();
    [[nodiscard]] std::size_t Size() const noexcept { return index_.size(); }
    // The index-th item in slot order; null past the end.
    [[nodiscard]] const Item* At(std::size_t index) const;
    // Every item in slot order.
    [[nodiscard]] std::vector<Item> Items() const;

private:
    std::vector<std::optional<Item>> slots_;
    std::vector<std::size_t> free_;  // newest freed last
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
