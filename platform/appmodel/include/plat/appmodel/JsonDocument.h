#pragma once

// A JSON document that several components (and, file-backed, several processes) read and
// change: the local settings and the background-task registrations are each one.
//
// Every change is a read-modify-write of the whole document under the document's lock: the
// change is applied to a copy of the current content (re-read from its medium first), the
// copy is written, and only then does it become what readers see. A change whose write fails
// changes nothing and throws.

#include <cstdint>
#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

namespace plat::appmodel {

class IJsonDocument {
public:
    using Json = nlohmann::ordered_json;

    IJsonDocument() = default;
    IJsonDocument(const IJsonDocument&) = delete;
    IJsonDocument& operator=(const IJsonDocument&) = delete;
    virtual ~IJsonDocument() = default;

    // Calls `reader` with the current content (null for a document never written) under the
    // document's lock; `reader` must not call back into the document. Safe from any thread.
    virtual void Read(const std::function<void(const Json&)>& reader) = 0;

    // Calls `change` with a copy of the current content; when it returns true the copy is
    // written and becomes the content, when false nothing is written. `change` must not call
    // back into the document. A failed write throws (PlatformException with the medium's
    // result code, or IOException) and leaves the content as it was. Safe from any thread.
    virtual void Update(const std::function<bool(Json&)>& change) = 0;
};

// A document held in memory, with the controls tests use to make writes fail.
class InMemoryJsonDocument final : public IJsonDocument {
public:
    explicit InMemoryJsonDocument(Json initial = nullptr) : content_(std::move(initial)) {}

    void Read(const std::function<void(const Json&)>& reader) override;
    void Update(const std::function<bool(Json&)>& change) override;

    // The next write throws PlatformException(hresult) and changes nothing.
    void FailNextWrite(std::int32_t hresult);
    // Writes that succeeded so far.
    [[nodiscard]] int WriteCount() const;

private:
    mutable std::mutex mutex_;
    Json content_;
    std::int32_t fail_next_ = 0;
    int writes_ = 0;
};

}  // namespace plat::appmodel
