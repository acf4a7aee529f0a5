#include "plat/appmodel/AtomicJsonFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "plat/Exception.h"
#include "plat/PosixFile.h"

namespace plat::appmodel {
namespace {

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
    auto with = path;
    with += suffix;
    return with;
}

// An exclusive flock on "<file>.lock", held for the object's lifetime.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const std::filesystem::path& file)
        : fd_(::open(WithSuffix(file, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (!fd_.Valid()) {
            throw IOException(ErrnoText("Cannot open the lock of", file, errno));
        }
        while (::flock(fd_.Get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                throw IOException(ErrnoText("Cannot lock", file, errno));
            }
        }
    }

private:
    UniqueFd fd_;
};

void WriteAll(int fd, const std::string& text, const std::filesystem::path& path) {
    std::size_t written = 0;
    while (written < text.size()) {
        const auto step = ::write(fd, text.data() + written, text.size() - written);
        if (step < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IOException(ErrnoText("Cannot write", path, errno));
        }
        written += static_cast<std::size_t>(step);
    }
}

using Json = IJsonDocument::Json;

// Thrown from the parser's callback to stop it at the first level too deep.
struct TooDeep {};

// The document, or none for text that is not JSON or nests deeper than kMaxDepth. Parsing
// is not recursive, but copying, comparing and writing a document are: the limit keeps a file
// written by someone else from overflowing the stack there.
[[nodiscard]] std::optional<Json> ParseWithinDepth(const std::string& text) {
    const Json::parser_callback_t limit = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= AtomicJsonFile::kMaxDepth) {
            throw TooDeep{};
        }
        return true;
    };
    try {
        return Json::parse(text, limit);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const TooDeep&) {
        return std::nullopt;
    }
}

// True when `json` has objects or arrays nested more than `levels` deep; it looks no further
// down than that, so its own recursion stays bounded.
[[nodiscard]] bool NestsDeeperThan(const Json& json, int levels) {
    if (!json.is_structured()) {
        return false;
    }
    if (levels == 0) {
        return true;
    }
    for (const auto& child : json) {
        if (NestsDeeperThan(child, levels - 1)) {
            return true;
        }
    }
    return false;
}

}  // namespace

AtomicJsonFile::AtomicJsonFile(std::filesystem::path path) : path_(std::move(path)) {
    if (path_.empty() || !path_.has_filename()) {
        throw ArgumentException("A JSON document file needs a file path.");
    }
}

AtomicJsonFile::Loaded AtomicJsonFile::Refresh(bool force) {
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        if (errno != ENOENT) {
            throw IOException(ErrnoText("Cannot open", path_, errno));
        }
        content_ = nullptr;
        stamp_.reset();
        return Loaded::Current;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        throw IOException(ErrnoText("Cannot inspect", path_, errno));
    }
    const Stamp stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    if (!force && stamp_ && *stamp_ == stamp) {
        return Loaded::Current;
    }
    const std::string text = ReadToEnd(fd.Get(), path_);
    auto parsed = ParseWithinDepth(text);
    if (!parsed) {
        return Loaded::Corrupt;
    }
    content_ = std::move(*parsed);
    stamp_ = stamp;
    return Loaded::Current;
}

void AtomicJsonFile::SetAsideCorrupt() {
    const auto aside = WithSuffix(path_, ".corrupt");
    if (::rename(path_.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
        throw IOException(ErrnoText("Cannot set aside", path_, errno));
    }
    content_ = nullptr;
    stamp_.reset();
}

void AtomicJsonFile::Read(const std::function<void(const Json&)>& reader) {
    std::lock_guard lock(mutex_);
    if (Refresh(/*force=*/false) == Loaded::Corrupt) {
        // Only a writer may move the file: take the lock and look again, since the file seen
        // may already have been replaced by a good one.
        ExclusiveFileLock exclusive(path_);
        if (Refresh(/*force=*/true) == Loaded::Corrupt) {
            SetAsideCorrupt();
        }
    }
    reader(content_);
}

void AtomicJsonFile::Update(const std::function<bool(Json&)>& change) {
    std::lock_guard lock(mutex_);
    MakeFolders(path_.parent_path());
    ExclusiveFileLock exclusive(path_);
    if (Refresh(/*force=*/true) == Loaded::Corrupt) {
        SetAsideCorrupt();
    }
    Json copy = content_;
    if (!change(copy)) {
        return;
    }
    Write(copy);
    content_ = std::move(copy);
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) {
        stamp_ = Stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    } else {
        stamp_.reset();
    }
}

void AtomicJsonFile::Write(const Json& content) {
    // A file that could not be read back would be set aside as corrupt, and every setting in it
    // lost with it.
    if (NestsDeeperThan(content, kMaxDepth)) {
        throw ArgumentException("The document nests deeper than " + std::to_string(kMaxDepth) +
                                " levels and could not be read back.");
    }
    std::string text;
    try {
        text = content.dump(2);
    } catch (const nlohmann::json::exception& invalid) {
        throw ArgumentException(std::string("The document cannot be written as JSON: ") +
                                invalid.what());
    }
    text.push_back('\n');
    const auto temporary = WithSuffix(path_, ".tmp");
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        throw IOException(ErrnoText("Cannot create", temporary, errno));
    }
    WriteAll(fd.Get(), text, temporary);
    if (::fsync(fd.Get()) != 0 || fd.Close() != 0) {
        throw IOException(ErrnoText("Cannot flush", temporary, errno));
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        throw IOException(ErrnoText("Cannot replace", path_, errno));
    }
    const auto folder =
        path_.parent_path().empty() ? std::filesystem::path(".") : path_.parent_path();
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.Valid()) {
        (void)::fsync(folder_fd.Get());
    }
}

}  // namespace plat::appmodel
