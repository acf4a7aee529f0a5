#include "plat/net/HttpCookieManager.h"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>
#include <sstream>

#include "CookieShare.h"
#include "plat/net/Uri.h"

namespace plat::net {
namespace {

std::array<std::mutex, CURL_LOCK_DATA_LAST> gShareLocks;

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    gShareLocks.at(static_cast<std::size_t>(data)).lock();
}
void UnlockShare(CURL*, curl_lock_data data, void*) {
    gShareLocks.at(static_cast<std::size_t>(data)).unlock();
}

struct ShareDeleter {
    void operator()(CURLSH* share) const noexcept { curl_share_cleanup(share); }
};

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

[[nodiscard]] EasyHandle JarHandle() {
    EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
    if (easy) {
        AttachCookieShare(easy.get());
    }
    return easy;
}

[[nodiscard]] bool DomainMatches(std::string_view host, std::string domain, bool subdomains) {
    while (!domain.empty() && domain.front() == '.') {
        domain.erase(0, 1);
    }
    if (host == domain) {
        return true;
    }
    return subdomains && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

[[nodiscard]] bool PathMatches(std::string_view path, std::string_view cookiePath) {
    if (path == cookiePath || cookiePath.empty()) {
        return true;
    }
    return path.starts_with(cookiePath) &&
           (cookiePath.back() == '/' || path[cookiePath.size()] == '/');
}

}  // namespace

void AttachCookieShare(CURL* easy) {
    static const std::unique_ptr<CURLSH, ShareDeleter> share = [] {
        std::unique_ptr<CURLSH, ShareDeleter> made(curl_share_init());
        curl_share_setopt(made.get(), CURLSHOPT_LOCKFUNC, LockShare);
        curl_share_setopt(made.get(), CURLSHOPT_UNLOCKFUNC, UnlockShare);
        curl_share_setopt(made.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return made;
    }();
    curl_easy_setopt(easy, CURLOPT_SHARE, share.get());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the engine on, no file read
}

HttpCookieManager& HttpCookieManager::Instance() {
    static HttpCookieManager manager;
    return manager;
}

std::vector<HttpCookie> HttpCookieManager::GetCookies(std::string_view uri) const {
    const Uri target = Uri::Parse(uri);
    const bool secure = target.Scheme() == "https" || target.Scheme() == "wss";
    const auto easy = JarHandle();
    curl_slist* lines = nullptr;
    if (!easy || curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &lines) != CURLE_OK) {
        return {};
    }
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> owned(lines,
                                                                            &curl_slist_free_all);
    std::vector<HttpCookie> cookies;
    for (const curl_slist* line = lines; line != nullptr; line = line->next) {
        // Netscape format: domain, subdomains, path, secure, expiry, name, value.
        std::string text(line->data);
        constexpr std::string_view kHttpOnly = "#HttpOnly_";
        if (text.starts_with(kHttpOnly)) {
            text.erase(0, kHttpOnly.size());
        }
        std::vector<std::string> fields;
        std::istringstream split(text);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() < 6) {
            continue;
        }
        fields.resize(7);
        if (!DomainMatches(target.Host(), fields[0], fields[1] == "TRUE") ||
            !PathMatches(target.Path(), fields[2]) || (fields[3] == "TRUE" && !secure)) {
            continue;
        }
        HttpCookie cookie{fields[5], fields[6], fields[0], fields[2], std::nullopt};
        const long long expiry = std::stoll(fields[4]);
        if (expiry != 0) {
            cookie.Expires = std::chrono::system_clock::time_point(std::chrono::seconds(expiry));
        }
        cookies.push_back(std::move(cookie));
    }
    return cookies;
}

void HttpCookieManager::SetCookieForTesting(const HttpCookie& cookie, bool secure) {
    const auto easy = JarHandle();
    const long long expiry =
        cookie.Expires ? std::chrono::duration_cast<std::chrono::seconds>(
                             cookie.Expires->time_since_epoch())
                             .count()
                       : 0;
    const std::string line = cookie.Domain + "\tFALSE\t" + cookie.Path + "\t" +
                             (secure ? "TRUE" : "FALSE") + "\t" + std::to_string(expiry) + "\t" +
                             cookie.Name + "\t" + cookie.Value;
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
}

}  // namespace plat::net
