/*
 * Turns package URIs into paths below a root folder and reads the files there. The scheme is
 * stripped first, then the rest is checked name by name and appended to the root, so the result
 * cannot climb out through its text. The root is an override when one is set, otherwise a folder
 * beside the executable; a mutex guards the override.
 */
#include "plat/appmodel/PackagedFiles.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "plat/Exception.h"

namespace plat::appmodel {
namespace {

std::mutex& RootMutex() {
    static auto& mutex = *new std::mutex;
    return mutex;
}

std::filesystem::path& RootOverride() {
    static auto& root = *new std::filesystem::path;
    return root;
}

// An executable at /opt/app/tool gives /opt/app/package. The working directory stands in when the
// link cannot be read.
[[nodiscard]] std::filesystem::path DefaultRoot() {
    std::array<char, 4096> buffer{};
    // readlink adds no terminator, so the returned length marks the end of the text.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return std::filesystem::current_path() / "package";
    }
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)))
               .parent_path() /
           "package";
}

[[nodiscard]] bool StartsWithSchemeIgnoringCase(std::string_view uri) {
    const auto scheme = PackagedFiles::kScheme;
    if (uri.size() < scheme.size()) {
        return false;
    }
    // Just the URI's letters are lowered, so kScheme itself must be lower case.
    for (std::size_t k = 0; k < scheme.size(); ++k) {
        char c = uri[k];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != scheme[k]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::filesystem::path PackagedFiles::Root() {
    std::lock_guard lock(RootMutex());
    return RootOverride().empty() ? DefaultRoot() : RootOverride();
}

std::filesystem::path PackagedFiles::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(RootMutex());
    // After the swap `root` holds the former override, which may be empty. Setting an empty path
    // brings back the default.
    std::swap(RootOverride(), root);
    return root;
}

std::filesystem::path PackagedFiles::ResolveRelative(std::string_view relative) {
    if (relative.empty()) {
        throw ArgumentException("A packaged path names no file.");
    }
    if (relative.find('\\') != std::string_view::npos ||
        relative.find('\0') != std::string_view::npos) {
        throw ArgumentException("A packaged path may not hold a backslash or a NUL character.");
    }
    std::filesystem::path path = Root();
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" the second pass starts at 2,
    // the size, and finds an empty name. For "a/b" start goes 0, 2, 4 and the loop ends.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view name = relative.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") {
            throw ArgumentException("A packaged path may not hold empty, \".\" or \"..\" names.");
        }
        path /= std::string(name);
        start = end + 1;
    }
    return path;
}

std::filesystem::path PackagedFiles::Resolve(std::string_view uri) {
    if (!StartsWithSchemeIgnoringCase(uri)) {
        throw ArgumentException("A packaged file is named by an ms-appx:/// URI.");
    }
    return ResolveRelative(uri.substr(kScheme.size()));
}

std::vector<std::uint8_t> PackagedFiles::ReadAll(std::string_view uri) {
    const std::filesystem::path path = Resolve(uri);
    std::ifstream in(path, std::ios::binary);
    // On Linux a directory can be opened for reading, so the stream alone does not rule one out.
    if (!in || std::filesystem::is_directory(path)) {
        throw FileNotFoundException("The packaged file " + std::string(uri) + " does not exist.");
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw IOException("The packaged file " + std::string(uri) + " cannot be read.");
    }
    return bytes;
}

}  // namespace plat::appmodel
