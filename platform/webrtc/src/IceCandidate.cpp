/*
 * Reads an ICE candidate line into fields and writes a uniform text back from them. The
 * constructor runs Parse and then Render, so the kept text is the rendered one: runs of white
 * space become single spaces and the protocol is in lower case. A malformed line leaves the
 * constructor as an ArgumentException, so no candidate exists half filled.
 */
#include "plat/webrtc/IceCandidate.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

#include "plat/Exception.h"

namespace plat::webrtc {
namespace {

constexpr std::string_view kPrefix = "candidate:";
constexpr const char* kShape =
    "The ICE candidate line cannot be parsed: expected \"candidate:<foundation> <component> "
    "<protocol> <priority> <address> <port> typ <type>\".";

[[noreturn]] void Fail() {
    throw ArgumentException(kShape, "candidate", nullptr);
}

template <typename Number>
Number ParseNumber(std::string_view text, Number max) {
    // Read as 64 bits so that a value over the limit is seen and not wrapped: port 70000 parses,
    // then fails against 65535. Signs and trailing characters, as in "80x", are refused too.
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || at != end || value > static_cast<std::uint64_t>(max)) {
        Fail();
    }
    return static_cast<Number>(value);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(std::move(word));
    }
    return words;
}

IceCandidate::Fields Parse(const std::string& line) {
    const auto words = Words(line);
    // Eight words are fixed and the rest must come in pairs: a line ending in "generation 0" has
    // ten words and passes, nine words fail.
    if (words.size() < 8 || !words[0].starts_with(kPrefix) || words[0].size() == kPrefix.size() ||
        words[6] != "typ" || (words.size() - 8) % 2 != 0) {
        Fail();
    }
    IceCandidate::Fields fields;
    fields.foundation = words[0].substr(kPrefix.size());
    fields.component =
        ParseNumber<std::uint32_t>(words[1], std::numeric_limits<std::uint32_t>::max());
    fields.protocol = words[2];
    for (auto& c : fields.protocol) {
        // The cast matters: tolower is undefined for negative char values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    fields.priority =
        ParseNumber<std::uint32_t>(words[3], std::numeric_limits<std::uint32_t>::max());
    fields.address = words[4];
    fields.port = ParseNumber<std::int32_t>(words[5], 65535);
    fields.type = words[7];
    for (std::size_t i = 8; i < words.size(); ++i) {
        // Joined without a leading space, which Render adds itself.
        fields.extensions += (i == 8 ? "" : " ") + words[i];
    }
    return fields;
}

std::string Render(const IceCandidate::Fields& fields) {
    std::string text = std::string(kPrefix) + fields.foundation + " " +
                       std::to_string(fields.component) + " " + fields.protocol + " " +
                       std::to_string(fields.priority) + " " + fields.address + " " +
                       std::to_string(fields.port) + " typ " + fields.type;
    if (!fields.extensions.empty()) {
        text += " " + fields.extensions;
    }
    return text;
}

}  // namespace

IceCandidate::IceCandidate(std::string sdpMid, std::int32_t sdpMLineIndex,
                           const std::string& candidateLine)
    : sdpMid_(std::move(sdpMid)),
      sdpMLineIndex_(sdpMLineIndex),
      fields_(Parse(candidateLine)),
      text_(Render(fields_)) {}

}  // namespace plat::webrtc
