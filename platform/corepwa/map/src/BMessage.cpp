/*
 * Writes and reads a bMessage as nested BEGIN/END blocks. Reading is a recursive descent over one
 * shared LineReader: ParseBMessage handles the outer properties and originators, ReadEnvelope the
 * recipients, ReadBody the charset and length, and ReadContent cuts out the content by count. Each
 * reader is entered after its BEGIN line has been consumed and returns just past its END line, so
 * the position in LineReader is the only thing that ties them together. Any departure from the
 * expected structure ends the parse with MapFormatError.
 */
#include "corepwa/map/BMessage.h"

#include <charconv>
#include <optional>

#include "corepwa/map/MapError.h"

namespace plat::corepwa::map {

namespace {

// Each marker is 11 bytes, CRLFs included, so the framing adds 22 bytes to the content. The CRLF
// that opens kEndMsg belongs to the frame and not to the content.
constexpr std::string_view kBeginMsg = "BEGIN:MSG\r\n";
constexpr std::string_view kEndMsg = "\r\nEND:MSG\r\n";

void AppendCard(std::string& out, const BMessageCard& card) {
    out += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    out += "N:" + card.name + "\r\n";
    for (const auto& tel : card.tels) {
        out += "TEL:" + tel + "\r\n";
    }
    out += "END:VCARD\r\n";
}

// Reads CRLF- (or LF-) terminated lines from a position the content framing can move.
class LineReader {
public:
    // Keeps a view and not a copy: the lines handed out point into the caller's bytes, so whatever
    // outlives the parse must be copied into a string.
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    [[nodiscard]] bool AtEnd() const { return at_ >= bytes_.size(); }
    std::string_view Next() {
        if (AtEnd()) {
            throw MapFormatError("bMessage ends early");
        }
        const auto end = bytes_.find('\n', at_);
        // A last line without a newline is still returned, so a message may end right after
        // END:BMSG.
        std::string_view line = bytes_.substr(at_, end == std::string_view::npos ? end : end - at_);
        at_ = end == std::string_view::npos ? bytes_.size() : end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Covers lines read through Next only. The content is cut out by Rest and Seek, so
        // ReadBody has to check it separately.
        RequireUtf8(line, "a bMessage line");
        return line;
    }
    void Expect(std::string_view wanted) {
        if (Next() != wanted) {
            throw MapFormatError("bMessage: expected " + std::string(wanted));
        }
    }
    [[nodiscard]] std::size_t Position() const { return at_; }
    void Seek(std::size_t at) { at_ = at; }
    [[nodiscard]] std::string_view Rest() const { return bytes_.substr(at_); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Splits at the first colon, so a value may hold further colons. An empty line has none and is
// refused here.
std::pair<std::string_view, std::string_view> Split(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        throw MapFormatError("bMessage: a line without a property name");
    }
    return {line.substr(0, colon), line.substr(colon + 1)};
}

BMessageCard ReadCard(LineReader& lines) {
    BMessageCard card;
    for (;;) {
        const auto line = lines.Next();
        if (line == "END:VCARD") {
            return card;
        }
        // A new block inside a card means that its END:VCARD is missing. Without this test the
        // line would pass as an unknown property and the card would swallow the lines after it.
        if (line.starts_with("BEGIN:")) {
            throw MapFormatError("bMessage: unclosed VCARD");
        }
        auto [name, value] = Split(line);
        // Property parameters (TEL;TYPE=CELL:...) do not change the value.
        name = name.substr(0, name.find(';'));
        if (name == "N" || name == "FN") {
            // N wins over FN in either order: FN only fills an empty name, while N overwrites what
            // is there.
            if (card.name.empty() || name == "N") {
                card.name = std::string(value);
            }
        } else if (name == "TEL" || name == "EMAIL") {
            // E-mail addresses share the list with phone numbers, in the order of their lines.
            // Other properties are skipped.
            card.tels.emplace_back(value);
        }
    }
}

std::size_t ParseLength(std::string_view value) {
    std::size_t length = 0;
    const auto* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, length);
    // from_chars stops at the first character that is not a digit, so `ptr != end` refuses "27 "
    // or "27x". An empty value, a sign or a number too large for size_t is refused as well.
    if (ec != std::errc{} || ptr != end) {
        throw MapFormatError("bMessage: LENGTH is not a number");
    }
    return length;
}

// The content after its LENGTH line; leaves the reader after "END:MSG".
std::string ReadContent(LineReader& lines, std::size_t length) {
    // For the content "Hello" the errata's LENGTH is 11 + 5 + 11 = 27, and the END marker must
    // start at 27 - 11 = 16. A LENGTH of 5 is below the 22 bytes of framing, so it falls through
    // to the second form. Both forms must land exactly on kEndMsg, which is what lets the content
    // hold such a line itself.
    const auto rest = lines.Rest();
    if (!rest.starts_with(kBeginMsg)) {
        throw MapFormatError("bMessage: BEGIN:MSG expected after LENGTH");
    }
    // The errata's form: the framed part, both MSG lines included.
    if (length >= kBeginMsg.size() + kEndMsg.size() && length <= rest.size() &&
        rest.substr(length - kEndMsg.size(), kEndMsg.size()) == kEndMsg) {
        lines.Seek(lines.Position() + length);
        return std::string(rest.substr(kBeginMsg.size(), length - kBeginMsg.size() - kEndMsg.size()));
    }
    // The content alone.
    const auto afterBegin = rest.substr(kBeginMsg.size());
    if (length <= afterBegin.size() &&
        afterBegin.substr(length).starts_with(kEndMsg)) {
        lines.Seek(lines.Position() + kBeginMsg.size() + length + kEndMsg.size());
        return std::string(afterBegin.substr(0, length));
    }
    throw MapFormatError("bMessage: LENGTH does not frame the message");
}

void ReadBody(LineReader& lines, BMessage& message) {
    // Set on every way out of the loop but a throw, so the dereference below is valid.
    std::optional<std::size_t> length;
    for (;;) {
        const auto line = lines.Next();
        if (line == "END:BBODY") {
            throw MapFormatError("bMessage: BBODY without a message");
        }
        const auto [name, value] = Split(line);
        if (name == "CHARSET") {
            message.charset = std::string(value);
        } else if (name == "LENGTH") {
            length = ParseLength(value);
            // Stops right at LENGTH, because ReadContent needs the reader to stand at the first
            // byte of BEGIN:MSG. A CHARSET therefore counts only when it comes before LENGTH.
            break;
        }
    }
    message.content = ReadContent(lines, *length);
    // Without a CHARSET line the default UTF-8 of BMessage stays and the check applies. Content in
    // another charset is passed on as raw bytes.
    if (message.charset == "UTF-8") {
        RequireUtf8(message.content, "the message content");
    }
    lines.Expect("END:BBODY");
}

void ReadEnvelope(LineReader& lines, BMessage& message) {
    bool body = false;
    for (;;) {
        const auto line = lines.Next();
        if (line == "END:BENV") {
            if (!body) {
                throw MapFormatError("bMessage: envelope without a body");
            }
            return;
        }
        if (line == "BEGIN:VCARD") {
            message.recipients.push_back(ReadCard(lines));
        } else if (line == "BEGIN:BENV") {
            // The inner envelope fills the same message: its recipients join the outer ones, and
            // the body read last sets the content.
            ReadEnvelope(lines, message);  // nested envelopes of forwarded e-mail
            body = true;
        } else if (line == "BEGIN:BBODY") {
            ReadBody(lines, message);
            body = true;
        } else {
            throw MapFormatError("bMessage: unexpected line in the envelope");
        }
    }
}

}  // namespace

std::string BuildBMessage(const BMessage& message) {
    std::string out = "BEGIN:BMSG\r\nVERSION:1.0\r\n";
    out += "STATUS:" + message.status + "\r\n";
    out += "TYPE:" + message.type + "\r\n";
    out += "FOLDER:" + message.folder + "\r\n";
    for (const auto& card : message.originators) {
        AppendCard(out, card);
    }
    out += "BEGIN:BENV\r\n";
    for (const auto& card : message.recipients) {
        AppendCard(out, card);
    }
    out += "BEGIN:BBODY\r\n";
    out += "CHARSET:" + message.charset + "\r\n";
    // Counts bytes, not characters, and includes both markers; an empty content gives 22.
    // ReadContent accepts this as its first form.
    const auto framed = kBeginMsg.size() + message.content.size() + kEndMsg.size();
    out += "LENGTH:" + std::to_string(framed) + "\r\n";
    out += kBeginMsg;
    out += message.content;
    out += kEndMsg;
    out += "END:BBODY\r\nEND:BENV\r\nEND:BMSG\r\n";
    return out;
}

BMessage ParseBMessage(std::string_view bytes) {
    if (bytes.size() > kMaxPhoneBody) {
        throw MapFormatError("bMessage larger than allowed");
    }
    LineReader lines(bytes);
    lines.Expect("BEGIN:BMSG");
    // Starts from the defaults of BMessage, so a missing STATUS or TYPE line leaves READ or
    // SMS_GSM in place.
    BMessage message;
    bool envelope = false;
    for (;;) {
        const auto line = lines.Next();
        if (line == "END:BMSG") {
            break;
        }
        if (line == "BEGIN:VCARD") {
            // Cards at this level are senders; those inside the envelope are recipients.
            // BuildBMessage places them the same way.
            message.originators.push_back(ReadCard(lines));
        } else if (line == "BEGIN:BENV") {
            ReadEnvelope(lines, message);
            envelope = true;
        } else {
            const auto [name, value] = Split(line);
            if (name == "STATUS") {
                message.status = std::string(value);
            } else if (name == "TYPE") {
                message.type = std::string(value);
            } else if (name == "FOLDER") {
                message.folder = std::string(value);
            } else if (name != "VERSION" && !name.starts_with("X-")) {
                // VERSION and X- extensions are skipped whatever their value; any other unknown
                // name fails the parse.
                throw MapFormatError("bMessage: unexpected property " + std::string(name));
            }
        }
    }
    if (!envelope) {
        throw MapFormatError("bMessage without an envelope");
    }
    return message;
}

}  // namespace plat::corepwa::map
