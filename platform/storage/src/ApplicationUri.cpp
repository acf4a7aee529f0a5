// Application URIs name files of two trusted folders; everything after the folder's prefix is
// a relative path that the folder itself resolves, beneath itself.

#include <algorithm>
#include <cctype>
#include <string_view>

#include "plat/Exception.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {
namespace {

constexpr std::string_view kLocalDataPrefix = "ms-appdata:///local/";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // The length test must come first, because std::equal reads as many characters from text as
    // prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes; hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

Task<std::shared_ptr<StorageFile>> StorageFile::GetFileFromApplicationUriAsync(std::string uri) {
    std::shared_ptr<StorageFolder> folder;
    std::string relative;
    if (StartsWithIgnoringCase(uri, appmodel::PackagedFiles::kScheme)) {
        folder = StorageFolder::OpenTrusted(appmodel::PackagedFiles::Root());
        relative = uri.substr(appmodel::PackagedFiles::kScheme.size());
    } else if (StartsWithIgnoringCase(uri, kLocalDataPrefix)) {
        folder = ApplicationDataFolders::LocalFolder();
        // Cuts from the original uri, so the case of the file's path is kept although the prefix
        // matched in any case.
        relative = uri.substr(kLocalDataPrefix.size());
    } else {
        throw ArgumentException("Only ms-appx:/// and ms-appdata:///local/ URIs name application files.");
    }
    co_return co_await folder->GetFileAsync(std::move(relative));
}

}  // namespace plat::storage
