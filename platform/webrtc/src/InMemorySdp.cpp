/*
 * Writes and reads the session text that carries a connection's token, mids and data channels.
 * MakeSdp emits a fixed block followed by one line per channel, with label and protocol escaped.
 * ParseSdp looks for the same three line prefixes, undoes the escaping and skips other lines after
 * the first. One malformed channel line rejects the whole text.
 */
#include "InMemorySdp.h"

#include <cctype>
#include <sstream>
#include <string_view>

#include <fmt/format.h>

namespace plat::webrtc::detail {
namespace {

constexpr std::string_view kTokenLine = "a=x-inmemory-token:";
constexpr std::string_view kChannelLine = "a=x-inmemory-channel:";
constexpr std::string_view kMidLine = "a=mid:";

// Labels and protocols are free text: escape everything that could end a field or a line.
std::string Escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // A plain char may be negative, which std::isalnum does not accept.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            // The percent sign is escaped too, which keeps decoding unambiguous: "a b%" becomes
            // "a%20b%25".
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the percent sign: "%4" has size 2 and fails at i = 0, while "%41"
        // has size 3 and yields "A".
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const auto hex = std::string(text.substr(i + 1, 2));
        // Checked up front because std::stoi throws on non-digits such as "zz" and would accept a
        // sign, as in "+1".
        if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
            return std::nullopt;
        }
        out += static_cast<char>(std::stoi(hex, nullptr, 16));
        i += 2;
    }
    return out;
}

}  // namespace

std::string MakeSdp(const std::string& token, std::uint64_t version,
                    const std::vector<SdpChannel>& channels) {
    // Arguments are placed by index because the mid and the token each appear twice. The token is
    // written unescaped, so it must not contain a line break.
    std::string sdp = fmt::format(
        "v=0\r\n"
        "o=- {1} {2} IN IP4 127.0.0.1\r\n"
        "s=-\r\n"
        "t=0 0\r\n"
        "a=group:BUNDLE {0}\r\n"
        "{3}{1}\r\n"
        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
        "c=IN IP4 0.0.0.0\r\n"
        "{4}{0}\r\n"
        "a=sctp-port:5000\r\n",
        kDataMid, token, version, kTokenLine, kMidLine);
    for (const auto& channel : channels) {
        sdp += fmt::format("{}{} {}\r\n", kChannelLine, Escape(channel.label),
                           Escape(channel.protocol));
    }
    return sdp;
}

std::optional<ParsedSdp> ParseSdp(const std::string& text) {
    std::istringstream lines(text);
    ParsedSdp parsed;
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
        // getline splits at the line feed only, so the carriage return of a CRLF ending is still
        // attached.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (first && line != "v=0") {
            return std::nullopt;
        }
        first = false;
        const std::string_view view(line);
        if (view.starts_with(kTokenLine)) {
            // A repeated token line overwrites the earlier one, whereas mids and channels
            // accumulate in order.
            parsed.token = line.substr(kTokenLine.size());
        } else if (view.starts_with(kMidLine)) {
            parsed.mids.push_back(line.substr(kMidLine.size()));
        } else if (view.starts_with(kChannelLine)) {
            const auto fields = view.substr(kChannelLine.size());
            const auto space = fields.find(' ');
            // Escaped fields contain no space, so the first one is the separator. An empty
            // protocol still leaves a trailing space and passes.
            if (space == std::string_view::npos) {
                return std::nullopt;
            }
            auto label = Unescape(fields.substr(0, space));
            auto protocol = Unescape(fields.substr(space + 1));
            if (!label || !protocol) {
                return std::nullopt;
            }
            parsed.channels.push_back({std::move(*label), std::move(*protocol)});
        }
    }
    // Also catches empty input, for which the loop never runs. Channels may be absent.
    if (parsed.token.empty() || parsed.mids.empty()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace plat::webrtc::detail
