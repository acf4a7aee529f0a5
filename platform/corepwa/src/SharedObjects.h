#pragma once

// Objects the core keeps under shared ownership. The object lives in a std::shared_ptr; a
// handle is a heap copy of that pointer (one counted reference), recorded under the class
// level it was made for, and the level's delete entry deletes that copy only. The object is
// recorded under its own class identity as long as any reference lives, so views (borrowed
// members) hang off it and the test controls count objects and handles apart.

#include <memory>
#include <string_view>
#include <utility>

#include "Shim.h"

namespace plat::corepwa {

template <class T>
class SharedObjects {
public:
    // A new object of `objectClass`, alive until its last reference goes.
    template <class... A>
    static std::shared_ptr<T> Make(const ClassId& objectClass, A&&... args) {
        auto object = std::make_unique<T>(std::forward<A>(args)...);
        Registry::Instance().AddObject(object.get(), objectClass);
        return std::shared_ptr<T>(object.release(), [&objectClass](T* dying) {
            Registry::Instance().RemoveObject(dying, objectClass);
            delete dying;
        });
    }

    // A new handle at `level`, owned by the receiver; null for a null object.
    static void* NewHandle(std::shared_ptr<T> object, const ClassId& level) {
        if (!object) {
            return nullptr;
        }
        return Adopt(std::make_unique<std::shared_ptr<T>>(std::move(object)), level);
    }

    // The object a handle refers to (a reference of the caller's own, so the handle may go
    // during the call), or a misuse report and MisuseStop.
    static std::shared_ptr<T> Of(const void* handle, const ClassId& level, std::string_view entry) {
        return *Expect<std::shared_ptr<T>>(handle, level, entry);
    }
    // The same for an argument that may be null (a null object).
    static std::shared_ptr<T> OfOptional(const void* handle, const ClassId& level,
                                         std::string_view entry) {
        return handle == nullptr ? nullptr : Of(handle, level, entry);
    }

    // What `X_SWIGSmartPtrUpcast` gives: a new handle at the base level `baseLevel` (of a
    // base class `Base` of T) to the object of `handle`, owned by the receiver; null for null.
    template <class Base>
    static void* Upcast(const void* handle, const ClassId& level, const ClassId& baseLevel,
                        std::string_view entry) {
        if (handle == nullptr) {
            return nullptr;
        }
        return SharedObjects<Base>::NewHandle(Of(handle, level, entry), baseLevel);
    }

    // Releases one handle; null does nothing.
    static void DeleteHandle(void* handle, const ClassId& level, std::string_view entry) {
        if (handle == nullptr || !Registry::Instance().ExpectObject(handle, level, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(handle, level);
        delete static_cast<std::shared_ptr<T>*>(handle);
    }
};

}  // namespace plat::corepwa
