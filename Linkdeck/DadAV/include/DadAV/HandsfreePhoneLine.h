#pragma once

// Holds the phone's line from GetLine until ResetLine: keeps its reply-with-a-text option
// set, dials and lists the active calls.
//
// Threads: called on the hands-free thread under the phone side's lock; LineChanged is moved
// onto the hands-free thread.

#include <memory>
#include <optional>
#include <string>

#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/Task.h"
#include "plat/phoneline/PhoneLinePlatform.h"

namespace DadAV {

class HandsfreePhoneLine final : public std::enable_shared_from_this<HandsfreePhoneLine> {
public:
    [[nodiscard]] static std::shared_ptr<HandsfreePhoneLine> Create(
        std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform =
            plat::phoneline::Platform(),
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    ~HandsfreePhoneLine();

    [[nodiscard]] plat::Task<bool> GetLine(std::string deviceId, bool enableTextReply);
    void ResetLine();
    void SetTextReply(bool enable);
    // False without a line; the call itself shows up through the platform's call events.
    [[nodiscard]] bool Dial(const std::string& number, const std::string& name);
    // Null without a line; the platform's failures reach the caller.
    [[nodiscard]] plat::Task<std::optional<plat::phoneline::PhoneLineDialResult>> DialWithResult(
        const std::string& number, const std::string& name);
    [[nodiscard]] plat::Task<std::optional<plat::phoneline::PhoneCallsResult>> EnumCalls();

    [[nodiscard]] bool HasLine() const noexcept { return _phoneLine != nullptr; }

    struct Private;
    HandsfreePhoneLine(Private, std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                       std::shared_ptr<plat::IClock> clock);

private:
    void UpdateTextReply();
    void Unsubscribe();

    const std::shared_ptr<plat::phoneline::IPhoneLinePlatform> _platform;
    const std::shared_ptr<plat::IClock> _clock;
    std::shared_ptr<plat::phoneline::IPhoneLine> _phoneLine;
    plat::EventToken _lineChangedToken{};
    std::string _deviceId;
    bool _enableTextReply = false;
    std::string _lastDialedName;
};

}  // namespace DadAV
