#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"

#include <plat/Exception.h>

#include "LinkdeckPwa/WebObjects/ValueText.h"

namespace LinkdeckPwa::WebObjects {

namespace detail {

const std::string& RequireKey(const std::optional<std::string>& key) {
    if (!key) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'key')", "key",
                                          nullptr);
    }
    return *key;
}

}  // namespace detail

namespace {

// The dictionary of class T that `obj` holds, or null for anything else.
template <typename T>
const T* DictionaryOf(const plat::jsengine::ScriptAny& obj) {
    const auto* native = std::get_if<plat::jsengine::NativeObject>(&obj);
    if (native == nullptr || native->IsNull() || native->Type() != typeid(T)) {
        return nullptr;
    }
    return static_cast<const T*>(native->Pointer().get());
}

template <typename T>
bool SameEntries(const T& self, const plat::jsengine::ScriptAny& obj) {
    const T* other = DictionaryOf<T>(obj);
    if (other == nullptr || other->Count() != self.Count()) {
        return false;
    }
    for (const auto& key : self.GetKeys()) {
        if (other->Get(key) != self.Get(key)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ObjectDictionary::ObjectDictionary(const plat::ValueSet& entries) {
    for (const auto& [key, value] : entries) {
        data_.Add(key, value);
    }
}

std::shared_ptr<ObjectDictionary> ObjectDictionary::CreateObjectDictionary(
    const plat::ValueSet& entries) {
    return std::make_shared<ObjectDictionary>(entries);
}

bool ObjectDictionary::Equals(const plat::jsengine::ScriptAny& obj) const {
    return SameEntries(*this, obj);
}

plat::Value ObjectDictionary::Get(const std::optional<std::string>& key) const {
    const plat::Value* found = data_.Find(detail::RequireKey(key));
    return found == nullptr ? plat::Value(std::string()) : *found;
}

bool ObjectDictionary::HasKey(const std::optional<std::string>& key) const {
    return data_.Find(detail::RequireKey(key)) != nullptr;
}

bool ObjectDictionary::SetKey(const std::optional<std::string>& key, plat::Value entryValue) {
    return data_.Add(detail::RequireKey(key), std::move(entryValue));
}

std::string ObjectDictionary::ToString() const {
    std::string text;
    for (const auto& [key, value] : ToValueSet()) {
        if (!text.empty()) {
            text += ", ";
        }
        text += "[" + key + "]: [" + ToText(value) + "]";
    }
    return text;
}

plat::ValueSet ObjectDictionary::ToValueSet() const {
    plat::ValueSet set;
    for (const auto& [key, value] : data_.Entries()) {
        set.Insert(key, value);
    }
    return set;
}

StringDictionary::StringDictionary(const plat::ValueSet& entries) {
    for (const auto& [key, value] : entries) {
        data_.Add(key, ToText(value));
    }
}

std::shared_ptr<StringDictionary> StringDictionary::CreateStringDictionary(
    const plat::ValueSet& entries) {
    return std::make_shared<StringDictionary>(entries);
}

bool StringDictionary::Equals(const plat::jsengine::ScriptAny& obj) const {
    return SameEntries(*this, obj);
}

std::string StringDictionary::Get(const std::optional<std::string>& key) const {
    const std::string* found = data_.Find(detail::RequireKey(key));
    return found == nullptr ? std::string() : *found;
}

bool StringDictionary::SetKey(const std::optional<std::string>& key, std::string entryValue) {
    return data_.Add(detail::RequireKey(key), std::move(entryValue));
}

}  // namespace LinkdeckPwa::WebObjects
