/*
 * Finds the phone line of one device and dials, lists calls and sets text reply through it.
 * GetLine runs a temporary watcher until it yields a line, keeps that line and subscribes to its
 * changes; the other operations use the kept line and report failure or do nothing without one.
 * Line changes are posted to the Bluetooth threading object, where the stored text reply setting
 * is applied again. ResetLine drops the line so that GetLine can search anew.
 */
#include "DadAV/HandsfreePhoneLine.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DadAV/HandsfreeUtil.h"
#include "DadAV/HfThreading.h"
#include "DadAV/PhoneLineWatcherHelper.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

constexpr const char* kNoLine = "Phone line is null!!!";

}  // namespace

struct HandsfreePhoneLine::Private {};

std::shared_ptr<HandsfreePhoneLine> HandsfreePhoneLine::Create(
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::IClock> clock) {
    if (!platform || !clock) {
        throw plat::ArgumentNullException(!platform ? "platform" : "clock");
    }
    return std::make_shared<HandsfreePhoneLine>(Private{}, std::move(platform), std::move(clock));
}

HandsfreePhoneLine::HandsfreePhoneLine(Private,
                                       std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
                                       std::shared_ptr<plat::IClock> clock)
    : _platform(std::move(platform)), _clock(std::move(clock)) {}

HandsfreePhoneLine::~HandsfreePhoneLine() {
    // The line may have other owners and outlive this object, so the handler is removed
    // explicitly.
    Unsubscribe();
}

// When a line is already held, this returns true and ignores the new arguments; ResetLine must
// come first to switch devices. A watcher that does not start, a search without a result and an
// exception all give false.
plat::Task<bool> HandsfreePhoneLine::GetLine(std::string deviceId, bool enableTextReply) {
    // Keeps the object alive across the awaits below, even if the caller lets go of it.
    const auto self = shared_from_this();
    if (_phoneLine) {
        Logger::Log("Phone line already found", "GetLine");
        co_return true;
    }
    try {
        _deviceId = std::move(deviceId);
        _enableTextReply = enableTextReply;
        const auto watcher =
            PhoneLineWatcherHelper::Create(_deviceId, _enableTextReply, _platform, _clock);
        const bool started = co_await watcher->Start();
        if (!started) {
            co_return false;
        }
        _phoneLine = co_await watcher->GetLine();
        // The watcher is needed for one result only, so it is stopped whether or not a line was
        // found.
        watcher->Stop();
        if (!_phoneLine) {
            co_return false;
        }
        // Both the subscription and the posted work hold weak references, so neither extends this
        // object's life. Work still queued when the object goes away does nothing.
        std::weak_ptr<HandsfreePhoneLine> weak = self;
        _lineChangedToken = _phoneLine->LineChanged().Add([weak] {
            HfThreading::T().Post([weak]() -> plat::Task<void> {
                if (auto line = weak.lock()) {
                    Logger::LogFunction("PhoneLine_LineChanged");
                    line->UpdateTextReply();
                }
                return plat::CompletedTask();
            });
        });
        Logger::LogPrivate(fmt::format("PhoneLineId is {0}", _phoneLine->Id().ToString()),
                           "GetLine");
        co_return true;
    } catch (...) {
        const auto failure = std::current_exception();
        Brindlewave::Errors::ErrorReporter::ReportException(failure);
        Logger::Log(level_enum::err, Brindlewave::Errors::ExceptionUtils::Message(failure),
                    "GetLine");
    }
    co_return false;
}

// Needs _phoneLine to remove the handler, so it has to run before the line is reset. Clearing the
// token makes a repeated call start from an empty one.
void HandsfreePhoneLine::Unsubscribe() {
    if (_phoneLine) {
        _phoneLine->LineChanged().Remove(_lineChangedToken);
    }
    _lineChangedToken = {};
}

void HandsfreePhoneLine::ResetLine() {
    if (_phoneLine) {
        Logger::Log("Removing PhoneLine", "ResetLine");
        Unsubscribe();
        _phoneLine.reset();
    }
    // The id is cleared even when no line was held, as GetLine stores it before the search and a
    // failed search leaves it behind.
    _deviceId.clear();
}

void HandsfreePhoneLine::SetTextReply(bool enable) {
    // Stored first, so the choice is kept when there is no line yet; a later line change then
    // applies it.
    _enableTextReply = enable;
    UpdateTextReply();
}

// Applies the stored flag only if Windows supports it and a line is held; otherwise the line is
// left untouched and nothing is logged here.
void HandsfreePhoneLine::UpdateTextReply() {
    if (HandsfreeUtil::IsTriggerSupported() && _phoneLine) {
        _phoneLine->EnableTextReply(_enableTextReply);
        Logger::Log(fmt::format("phoneLine.EnableTextReply updated with {0}",
                                _enableTextReply ? "True" : "False"),
                    "UpdateTextReply");
    }
}

// True means the request was handed to the line, not that the call went through. DialWithResult
// reports the outcome.
bool HandsfreePhoneLine::Dial(const std::string& number, const std::string& name) {
    if (!_phoneLine) {
        Logger::Log(level_enum::err, kNoLine, "Dial");
        return false;
    }
    _lastDialedName = name;
    _phoneLine->Dial(number, _lastDialedName);
    return true;
}

plat::Task<std::optional<plat::phoneline::PhoneLineDialResult>> HandsfreePhoneLine::DialWithResult(
    const std::string& number, const std::string& name) {
    const auto self = shared_from_this();
    // The local copy keeps the line alive during the await, even if ResetLine drops the member
    // meanwhile.
    const auto line = _phoneLine;
    if (!line) {
        Logger::Log(level_enum::err, kNoLine, "DialWithResult");
        co_return std::nullopt;
    }
    _lastDialedName = name;
    co_return co_await line->DialWithResultAsync(number, _lastDialedName);
}

// An empty optional means there was no line to ask; a result with zero calls means the line
// answered and listed none.
plat::Task<std::optional<plat::phoneline::PhoneCallsResult>> HandsfreePhoneLine::EnumCalls() {
    const auto self = shared_from_this();
    const auto line = _phoneLine;
    if (!line) {
        Logger::Log(level_enum::err, kNoLine, "EnumCalls");
        co_return std::nullopt;
    }
    auto result = co_await line->GetAllActivePhoneCallsAsync();
    Logger::Log(fmt::format("GetAllActivePhoneCallsAsync returned status {0}, ",
                            plat::phoneline::ToString(result.OperationStatus)) +
                    fmt::format("number of calls: {0}", result.AllActivePhoneCalls.size()),
                "EnumCalls");
    co_return result;
}

}  // namespace DadAV
