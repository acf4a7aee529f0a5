/*
 * Holds a JSON value in memory behind one mutex; Update edits a copy and commits it only when the
 * change returns true and no planned failure is waiting.
 */
#include "plat/appmodel/JsonDocument.h"

#include "plat/Exception.h"

namespace plat::appmodel {

void InMemoryJsonDocument::Read(const std::function<void(const Json&)>& reader) {
    std::lock_guard lock(mutex_);
    reader(content_);
}

void InMemoryJsonDocument::Update(const std::function<bool(Json&)>& change) {
    std::lock_guard lock(mutex_);
    Json copy = content_;
    if (!change(copy)) {
        return;
    }
    // A change that returned false leaves the planned failure waiting for the next real write.
    if (fail_next_ != 0) {
        const auto hresult = std::exchange(fail_next_, 0);
        throw PlatformException(hresult, "The settings write failed.");
    }
    content_ = std::move(copy);
    ++writes_;
}

void InMemoryJsonDocument::FailNextWrite(std::int32_t hresult) {
    std::lock_guard lock(mutex_);
    fail_next_ = hresult;
}

int InMemoryJsonDocument::WriteCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace plat::appmodel
