#pragma once

// HTTP messages as the HTTP client takes and gives them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::net {

// Header fields in the order they were added; names compare without regard to ASCII case.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // Replaces every field of that name with one, at the place of the first.
    void Insert(std::string_view name, std::string_view value);
    // Adds a field, keeping those of the same name.
    void Append(std::string_view name, std::string_view value);
    // The first field of that name.
    [[nodiscard]] std::optional<std::string> Lookup(std::string_view name) const;
    [[nodiscard]] bool Contains(std::string_view name) const { return Lookup(name).has_value(); }
    bool Remove(std::string_view name);
    void Clear() { fields_.clear(); }

    [[nodiscard]] std::size_t Size() const noexcept { return fields_.size(); }
    [[nodiscard]] bool Empty() const noexcept { return fields_.empty(); }
    [[nodiscard]] std::vector<Field>::const_iterator begin() const noexcept {
        return fields_.begin();
    }
    [[nodiscard]] std::vector<Field>::const_iterator end() const noexcept { return fields_.end(); }

private:
    std::vector<Field> fields_;
};

// The names that belong to the content rather than to the message ("Content-Type", ...).
[[nodiscard]] bool IsContentHeader(std::string_view name);
// The usual spelling of a content header's name ("content-type" gives "Content-Type"), or none
// for a name that is not one.
[[nodiscard]] std::optional<std::string_view> CanonicalContentHeaderName(std::string_view name);

struct HttpRequestMessage {
    std::string Method = "GET";
    // An absolute http or https URI.
    std::string RequestUri;
    HttpHeaders Headers;
    // Present for a request with a body (even an empty one).
    std::optional<std::vector<std::uint8_t>> Content;
    HttpHeaders ContentHeaders;
    // False: a redirect comes back as the answer it is (status and Location), unfollowed.
    bool FollowRedirects = true;

    // "Method: GET, RequestUri: 'https://...'", for logs.
    [[nodiscard]] std::string ToString() const;
};

struct HttpResponseMessage {
    int StatusCode = 0;
    std::string ReasonPhrase;
    HttpHeaders Headers;
    HttpHeaders ContentHeaders;
    std::vector<std::uint8_t> Content;

    [[nodiscard]] bool IsSuccessStatusCode() const noexcept {
        return StatusCode >= 200 && StatusCode <= 299;
    }
};

}  // namespace plat::net
