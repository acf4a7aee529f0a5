#include "LinkdeckUniversalClient/Utils/ConfigUrlLoader.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

#include <boost/algorithm/string/predicate.hpp>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "LinkdeckUniversalClient/Utils/WhitelistDomainsProvider.h"

namespace LinkdeckUniversalClient::Utils {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

// Backslashes, white space and control characters are where URL parsers disagree: a browser
// drops tabs and new lines and reads "\" as "/", so a text that looks like one host to one
// parser may name another to the web view.
bool HasAmbiguousCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '\\' || c == ' ' || byte < 0x20 || byte == 0x7F;
    });
}

struct CurlUrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

// The host of an absolute URL as libcurl reads it (any scheme), or nothing when the text does
// not parse.
std::optional<std::string> ParseHost(std::string_view text) {
    const std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url) {
        return std::nullopt;
    }
    const std::string owned(text);
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
        return std::nullopt;
    }
    std::string result(host);
    curl_free(host);
    return result;
}

bool HasSecureScheme(std::string_view text) {
    return boost::algorithm::istarts_with(text, "https://") ||
           boost::algorithm::istarts_with(text, "wss://");
}

bool IsTrustedHost(std::string_view host) {
    const auto domains = WhitelistDomainsProvider::GetWhitelistDomains();
    return std::any_of(domains.begin(), domains.end(), [host](const std::string& domain) {
        return !domain.empty() && boost::algorithm::iends_with(host, domain);
    });
}

}  // namespace

std::string ConfigUrlLoader::UpdateUrlFromConfigIfNeeded(const std::string& originalUrl) {
    Logger::Log("originalUrl=" + originalUrl);
    auto candidate =
        LinkdeckPwa::WebObjects::Config::ExternalConfig::GetInstance()->NavigationUrl().value_or("");
    while (!candidate.empty() && candidate.back() == '/') {
        candidate.pop_back();
    }
    Logger::Log("newUrl=" + candidate);
    if (ValidateNewUrl(candidate)) {
        Logger::Log("All checks for new URL passed, returning newUrl");
        return candidate;
    }
    Logger::Log(level_enum::err, "Error: newUrl is invalid, returning originalUrl");
    return originalUrl;
}

bool ConfigUrlLoader::ValidateNewUrl(std::string_view newUrl) {
    if (newUrl.empty()) {
        Logger::Log("newUrl is null or empty");
        return false;
    }
    const auto host = HasAmbiguousCharacter(newUrl) ? std::nullopt : ParseHost(newUrl);
    if (!host || !HasSecureScheme(newUrl)) {
        Logger::Log(level_enum::err, "newUrl is not secure");
        return false;
    }
    if (!IsTrustedHost(*host)) {
        Logger::Log(level_enum::err, "newUrl does not have a trusted domain");
        return false;
    }
    return true;
}

}  // namespace LinkdeckUniversalClient::Utils
