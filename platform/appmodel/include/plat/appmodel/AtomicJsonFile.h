#pragma once

// A JSON document in one file, shared by every process of the user that opens the same path.
//
// Writing: under an exclusive flock(2) on "<file>.lock" (flock, not fcntl: two instances in
// one process exclude each other too), the file is re-read, the change applied, and the result
// written to "<file>.tmp" in the same folder, fsync'ed, renamed over the file, and the folder
// fsync'ed; so a reader, here or in another process, sees the old content or the new, never a
// mix, and one process's stale copy never erases another's changes.
//
// Reading: the cached content is used while the file's inode, size and modification time are
// those it was read with; otherwise the file is read again.
//
// A file that is not valid JSON, or nests objects and arrays deeper than kMaxDepth, is moved
// aside to "<file>.corrupt" (replacing an older one) and the document starts empty. A change
// that would nest deeper is refused with ArgumentException and nothing is written. The folder
// is created (mode 0700) on first write; files are written with mode 0600.

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>

#include "plat/appmodel/JsonDocument.h"

namespace plat::appmodel {

class AtomicJsonFile final : public IJsonDocument {
public:
    // The deepest nesting of objects and arrays read or written; the top value is level 1.
    static constexpr int kMaxDepth = 128;

    explicit AtomicJsonFile(std::filesystem::path path);

    void Read(const std::function<void(const Json&)>& reader) override;
    void Update(const std::function<bool(Json&)>& change) override;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }

private:
    struct Stamp {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        friend bool operator==(const Stamp& a, const Stamp& b) noexcept {
            return a.device == b.device && a.inode == b.inode && a.size == b.size &&
                   a.modified.tv_sec == b.modified.tv_sec &&
                   a.modified.tv_nsec == b.modified.tv_nsec;
        }
    };
    enum class Loaded { Current, Corrupt };

    // Re-reads the file when it changed; reports a file that does not parse.
    Loaded Refresh(bool force);
    void SetAsideCorrupt();
    void Write(const Json& content);

    std::filesystem::path path_;
    std::mutex mutex_;
    Json content_;
    std::optional<Stamp> stamp_;  // of the file content_ came from; none while it is absent
};

}  // namespace plat::appmodel
