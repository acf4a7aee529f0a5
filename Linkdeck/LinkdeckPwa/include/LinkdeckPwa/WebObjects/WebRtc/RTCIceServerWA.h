#pragma once

// An ICE server as script describes it. A plain value object: not synchronized, used on the
// script's thread.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LinkdeckPwa::WebObjects::WebRtc {

class RTCIceServerWA final {
public:
    RTCIceServerWA() = default;
    RTCIceServerWA(std::optional<std::vector<std::string>> urls, std::string username,
                   std::string credential)
        : _credential(std::move(credential)),
          _urls(std::move(urls)),
          _username(std::move(username)) {}

    // A secret: never logged.
    [[nodiscard]] const std::string& Credential() const noexcept { return _credential; }
    // Absent until set; a server without Urls cannot be used.
    [[nodiscard]] const std::optional<std::vector<std::string>>& Urls() const noexcept {
        return _urls;
    }
    [[nodiscard]] const std::string& Username() const noexcept { return _username; }
    void Credential(std::string value) { _credential = std::move(value); }
    void Urls(std::optional<std::vector<std::string>> value) { _urls = std::move(value); }
    void Username(std::string value) { _username = std::move(value); }

private:
    std::string _credential;
    std::optional<std::vector<std::string>> _urls;
    std::string _username;
};

}  // namespace LinkdeckPwa::WebObjects::WebRtc
