#pragma once

// Text-keyed maps that script and native code exchange. Both keep keys unique (ordinal),
// enumerate in insertion order and only ever add: setting a present key keeps its value.
// Not synchronized: one thread at a time uses an instance.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <plat/ValueSet.h>
#include <plat/jsengine/ClassRegistry.h>

namespace LinkdeckPwa::WebObjects {

namespace detail {

// Insertion-ordered, add-only entries with hashed look-up.
template <typename V>
class AddOnlyMap {
public:
    bool Add(std::string key, V value) {
        if (index_.contains(key)) {
            return false;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    [[nodiscard]] const V* Find(const std::string& key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[found->second].second;
    }
    [[nodiscard]] std::int32_t Count() const noexcept {
        return static_cast<std::int32_t>(entries_.size());
    }
    [[nodiscard]] std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        keys.reserve(entries_.size());
        for (const auto& entry : entries_) {
            keys.push_back(entry.first);
        }
        return keys;
    }
    [[nodiscard]] const std::vector<std::pair<std::string, V>>& Entries() const noexcept {
        return entries_;
    }
    // Identity-based: the address of this map, offset, wrapped to 32 bits. Stable for the
    // instance's life and independent of its contents.
    [[nodiscard]] std::int32_t IdentityHash() const noexcept {
        const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this));
        return static_cast<std::int32_t>(address - 1'945'990'370U);
    }

private:
    std::vector<std::pair<std::string, V>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The key of a script call: null is an argument error.
[[nodiscard]] const std::string& RequireKey(const std::optional<std::string>& key);

}  // namespace detail

class ObjectDictionary {
public:
    ObjectDictionary() = default;
    explicit ObjectDictionary(const plat::ValueSet& entries);
    [[nodiscard]] static std::shared_ptr<ObjectDictionary> CreateObjectDictionary(
        const plat::ValueSet& entries);

    // True for another ObjectDictionary holding equal values (by kind and content) under the
    // same keys.
    [[nodiscard]] bool Equals(const plat::jsengine::ScriptAny& obj) const;
    [[nodiscard]] std::int32_t Count() const noexcept { return data_.Count(); }
    [[nodiscard]] std::int32_t GetHashCode() const noexcept { return data_.IdentityHash(); }
    [[nodiscard]] std::vector<std::string> GetKeys() const { return data_.Keys(); }
    // "" when the key is absent.
    [[nodiscard]] plat::Value Get(const std::optional<std::string>& key) const;
    [[nodiscard]] bool HasKey(const std::optional<std::string>& key) const;
    bool SetKey(const std::optional<std::string>& key, plat::Value entryValue);
    // "[key]: [value]" per entry, joined by ", ".
    [[nodiscard]] std::string ToString() const;
    [[nodiscard]] plat::ValueSet ToValueSet() const;

private:
    detail::AddOnlyMap<plat::Value> data_;
};

class StringDictionary {
public:
    StringDictionary() = default;
    // Each value is stored as its text form (null as "").
    explicit StringDictionary(const plat::ValueSet& entries);
    [[nodiscard]] static std::shared_ptr<StringDictionary> CreateStringDictionary(
        const plat::ValueSet& entries);

    // True for another StringDictionary holding the same texts under the same keys.
    [[nodiscard]] bool Equals(const plat::jsengine::ScriptAny& obj) const;
    [[nodiscard]] std::int32_t Count() const noexcept { return data_.Count(); }
    [[nodiscard]] std::int32_t GetHashCode() const noexcept { return data_.IdentityHash(); }
    [[nodiscard]] std::vector<std::string> GetKeys() const { return data_.Keys(); }
    [[nodiscard]] std::string Get(const std::optional<std::string>& key) const;
    bool SetKey(const std::optional<std::string>& key, std::string entryValue);

private:
    detail::AddOnlyMap<std::string> data_;
};

}  // namespace LinkdeckPwa::WebObjects
