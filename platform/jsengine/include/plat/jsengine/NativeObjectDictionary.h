#pragma once

// The name-to-object map that hosts hand to a script as its globals: the page's web objects
// and the background script's. Enumeration follows insertion, because the order in which the
// globals appear is the order in which they were added.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <plat/Exception.h>
#include <plat/jsengine/ClassRegistry.h>
#include <plat/jsengine/Converter.h>

namespace plat::jsengine {

class NativeObjectDictionary {
public:
    using Entry = std::pair<std::string, NativeObject>;

    // Adds `name` at the end. A name already present is refused with ArgumentException: two
    // objects under one global name would leave script with whichever was set last.
    void Insert(std::string name, NativeObject object) {
        if (Find(name) != nullptr) {
            throw ArgumentException("An item with the same key has already been added. Key: " +
                                    name);
        }
        entries_.emplace_back(std::move(name), std::move(object));
    }
    // The object under `name`, or null.
    [[nodiscard]] const NativeObject* Find(std::string_view name) const {
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [name](const Entry& entry) { return entry.first == name; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
    [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
    [[nodiscard]] auto end() const noexcept { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// Script sees a plain object of wrapped natives, in insertion order.
template <>
struct Converter<NativeObjectDictionary> {
    static NativeObjectDictionary FromScript(JSContextRef ctx, JSValueRef v) {
        if (!JSValueIsObject(ctx, v) || detail::IsArray(ctx, v)) {
            throw TypeError("expected an object");
        }
        JSObjectRef object = JSValueToObject(ctx, v, nullptr);
        NativeObjectDictionary out;
        for (const auto& key : detail::Keys(ctx, object)) {
            JSValueRef exception = nullptr;
            JSValueRef item = detail::GetProperty(ctx, object, key, &exception);
            detail::ThrowIfException(ctx, exception);
            try {
                out.Insert(key, Converter<NativeObject>::FromScript(ctx, item));
            } catch (const ScriptError& e) {
                throw e.Prefixed("key " + key + ": ");
            }
        }
        return out;
    }
    static JSValueRef ToScript(JSContextRef ctx, const NativeObjectDictionary& v) {
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        for (const auto& [key, native] : v) {
            detail::SetProperty(ctx, object, key, detail::Wrap(ctx, native));
        }
        return object;
    }
};

}  // namespace plat::jsengine
