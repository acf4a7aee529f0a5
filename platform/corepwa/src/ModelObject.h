#pragma once

// What the model modules of the stand-in core (`sms_model`, `contacts_model`) share: one model
// object (a record of fields generated from a field table and the mutex of its scalar and
// text fields), and how a shared model object crosses as a vector element.

#include <memory>
#include <mutex>

#include "SharedObjects.h"

namespace plat::corepwa {

template <class Fields>
struct ModelObject {
    ModelObject() = default;
    explicit ModelObject(const Fields& from) : fields(from) {}
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    [[nodiscard]] Fields Snapshot() const {
        std::lock_guard lock(mutex);
        return fields;
    }

    mutable std::mutex mutex;
    Fields fields;
};

// A shared object's handle as a vector element: taken as a reference of the vector's own,
// given out as a new handle (null for a null element).
template <class Core, const ClassId& Level>
struct SharedElement {
    static std::shared_ptr<Core> Take(void* handle) {
        return SharedObjects<Core>::OfOptional(handle, Level, "vector element");
    }
    static void* Give(const std::shared_ptr<Core>& object) {
        return SharedObjects<Core>::NewHandle(object, Level);
    }
};

}  // namespace plat::corepwa
