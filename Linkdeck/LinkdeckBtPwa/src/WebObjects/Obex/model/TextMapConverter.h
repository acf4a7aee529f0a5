#pragma once

// A TextMap crosses into script as a plain object whose keys enumerate in the map's order,
// and comes back from one in the object's key order.

#include <plat/jsengine/Converter.h>

#include "LinkdeckBtPwa/WebObjects/Obex/model/TextMap.h"

namespace plat::jsengine {

template <>
struct Converter<LinkdeckBtPwa::Obex::model::TextMap> {
    using TextMap = LinkdeckBtPwa::Obex::model::TextMap;

    static TextMap FromScript(JSContextRef ctx, JSValueRef v) {
        if (!JSValueIsObject(ctx, v) || detail::IsArray(ctx, v)) {
            throw TypeError("expected an object");
        }
        JSObjectRef object = JSValueToObject(ctx, v, nullptr);
        TextMap out;
        for (const auto& key : detail::Keys(ctx, object)) {
            JSValueRef exception = nullptr;
            JSValueRef item = detail::GetProperty(ctx, object, key, &exception);
            detail::ThrowIfException(ctx, exception);
            try {
                out.Set(key, detail::ToText(ctx, item));
            } catch (const ScriptError& e) {
                throw e.Prefixed("key " + key + ": ");
            }
        }
        return out;
    }
    static JSValueRef ToScript(JSContextRef ctx, const TextMap& v) {
        JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
        for (const auto& [key, text] : v.Entries()) {
            detail::SetProperty(ctx, object, key, detail::MakeString(ctx, text));
        }
        return object;
    }
};

}  // namespace plat::jsengine
