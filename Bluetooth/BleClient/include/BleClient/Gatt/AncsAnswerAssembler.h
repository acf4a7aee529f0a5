#pragma once

// Joins the Data Source values of the notification center service into whole answers. The
// phone answers one command at a time and splits an answer over as many values as its link
// needs, so one kept buffer serves both kinds of answer: an incomplete one is kept, and the
// next value is put behind it. Not thread-safe: its owner serialises the calls.

#include <cstddef>
#include <optional>
#include <variant>

#include "BleClient/Gatt/AncsParser.h"
#include "BleClient/Gatt/DebugLogging.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class AncsAnswerAssembler {
public:
    using Answer = std::variant<AncsParser::NotificationData, AncsParser::AppData>;

    explicit AncsAnswerAssembler(const AncsParser& parser) noexcept : _parser(parser) {}

    // The answer `value` completes, if any. Empty values carry nothing; a value of any other
    // command id is dropped; kept bytes beyond the largest possible answer are dropped with a
    // warning.
    // Inline, as most values are only appended.
    [[nodiscard]] std::optional<Answer> Feed(const plat::bluetooth::Bytes& value) {
        const bool debug = DebugLogging();
        if (debug) {
            LogValue(value);
        }
        // Only an empty value carries nothing: a one-byte value may be the last piece of an
        // answer.
        if (value.empty()) {
            return std::nullopt;
        }
        _kept.insert(_kept.end(), value.begin(), value.end());
        if (_kept.size() < _needed && _kept.size() <= AncsParser::MAX_ANSWER_BYTES) {
            return std::nullopt;
        }
        return Look(debug);
    }
    void Reset() noexcept {
        plat::bluetooth::Bytes().swap(_kept);
        _needed = 0;
        _progress = {};
    }
    [[nodiscard]] std::size_t KeptBytes() const noexcept { return _kept.size(); }

private:
    // Empties the kept buffer for the next answer. Its storage stays while it is small, so
    // answers of usual size reuse it; one grown by a large answer is released.
    void Drop() noexcept;
    // The debug lines of a value about to be put behind the kept bytes.
    void LogValue(const plat::bluetooth::Bytes& value) const;
    // Parses the kept bytes, which may hold a whole answer now. Kept out of `Feed`, which for
    // most values only appends, so that its frame stays small. Every path but the whole answer
    // returns an empty optional without naming one: a named optional answer is cleared in full
    // when made, a cost on every look.
    [[nodiscard, gnu::noinline]] std::optional<Answer> Look(bool debug);
    // The whole attributes answer, decoded straight into the returned object; empties the
    // kept buffer either way.
    [[nodiscard]] std::optional<Answer> TakeNotification();

    const AncsParser& _parser;
    // The answer so far; empty between answers.
    plat::bluetooth::Bytes _kept;
    // The kept answer is surely incomplete below this many bytes: no need to look again.
    std::size_t _needed = 0;
    // How far a kept attributes answer is known to be whole.
    AncsParser::NotificationProgress _progress;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
