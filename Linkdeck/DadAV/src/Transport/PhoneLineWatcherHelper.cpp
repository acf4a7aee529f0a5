/*
 * Finds the phone line that belongs to one Bluetooth phone by letting a platform watcher enumerate
 * the lines. Start subscribes to the watcher and starts it; GetLine then waits for the
 * enumeration, stops the watcher and returns the match. Added lines are counted, looked up and
 * compared in work posted to HfThreading::T(). Three completion sources carry the outcome from
 * that posted work to GetLine, so GetLine belongs after a Start that returned true.
 */
#include "DadAV/PhoneLineWatcherHelper.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DadAV/HandsfreeUtil.h"
#include "DadAV/HfThreading.h"
#include "plat/Exception.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

std::string MessageOf(const std::exception_ptr& failure) {
    return Brindlewave::Errors::ExceptionUtils::Message(failure);
}

}  // namespace

// Defined here and not in the header, so code elsewhere cannot construct one and has to go through
// Create, although make_shared needs a constructor it can call.
struct PhoneLineWatcherHelper::Private {};

std::shared_ptr<PhoneLineWatcherHelper> PhoneLineWatcherHelper::Create(
    std::string phoneDeviceId, bool enableTextReply,
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::IClock> clock) {
    if (!platform || !clock) {
        // With both arguments null the exception names "platform".
        throw plat::ArgumentNullException(!platform ? "platform" : "clock");
    }
    return std::make_shared<PhoneLineWatcherHelper>(Private{}, std::move(phoneDeviceId),
                                                    enableTextReply, std::move(platform),
                                                    std::move(clock));
}

PhoneLineWatcherHelper::PhoneLineWatcherHelper(
    Private, std::string phoneDeviceId, bool enableTextReply,
    std::shared_ptr<plat::phoneline::IPhoneLinePlatform> platform,
    std::shared_ptr<plat::IClock> clock)
    : _phoneDeviceId(std::move(phoneDeviceId)),
      _enableTextReply(enableTextReply),
      _platform(std::move(platform)),
      _clock(std::move(clock)) {
    Logger::LogPrivate("Looking for Line whose device id is " + _phoneDeviceId, ".ctor");
}

plat::Task<bool> PhoneLineWatcherHelper::Start() {
    Logger::LogFunction("Start");
    // Holds the helper alive while the coroutine is suspended in RequestStoreAsync.
    const auto self = shared_from_this();
    if (_phoneLineWatcher) {
        Logger::Log(level_enum::err, "Already started", "Start");
        co_return false;
    }
    const auto store = co_await _platform->RequestStoreAsync();
    if (!store) {
        Logger::Log(level_enum::err, "PhoneCallManager.RequestStoreAsync failed. Unable to get store",
                    "Start");
        co_return false;
    }
    // Counters and completion sources are renewed before any handler is subscribed, so a result
    // left from earlier cannot answer the tasks GetLine awaits.
    _linesAdded = 0;
    _lines = 0;
    _stopped = false;
    _lineEnumerationCompleted = plat::TaskCompletionSource<bool>();
    _watcherStopped = plat::TaskCompletionSource<void>();
    _lineFound = plat::TaskCompletionSource<bool>();
    Logger::Log("Requesting PhoneLineWatcher", "Start");
    _phoneLineWatcher = store->RequestLineWatcher();
    if (!_phoneLineWatcher) {
        Logger::Log(level_enum::err,
                    "PhoneCallStore.RequestLineWatcher failed. Unable to get watcher", "Start");
        co_return false;
    }
    // The helper owns the watcher and the watcher owns these handlers. A strong pointer in them
    // would form a cycle that keeps both alive, so they lock a weak one and drop the event once
    // the helper is gone.
    std::weak_ptr<PhoneLineWatcherHelper> weak = self;
    (void)_phoneLineWatcher->LineAdded().Add([weak](const plat::Guid& lineId) {
        Logger::Log(fmt::format("LineId={0}", lineId.ToString()), "PhoneLineWatcher_LineAdded");
        if (auto helper = weak.lock()) {
            HfThreading::T().Post([helper, lineId] { return OnLineAdded(helper, lineId); });
        }
    });
    (void)_phoneLineWatcher->LineRemoved().Add([](const plat::Guid& lineId) {
        Logger::Log(fmt::format("LineId={0}", lineId.ToString()), "PhoneLineWatcher_LineRemoved");
    });
    (void)_phoneLineWatcher->LineUpdated().Add([](const plat::Guid& lineId) {
        Logger::Log(fmt::format("LineId={0}", lineId.ToString()), "PhoneLineWatcher_LineUpdated");
    });
    (void)_phoneLineWatcher->EnumerationCompleted().Add([weak] {
        Logger::LogFunction("PhoneLineWatcher_EnumerationCompleted");
        if (auto helper = weak.lock()) {
            HfThreading::T().Post([helper]() -> plat::Task<void> {
                (void)helper->_lineEnumerationCompleted.TrySetResult(true);
                return plat::CompletedTask();
            });
        }
    });
    (void)_phoneLineWatcher->Stopped().Add([weak] {
        Logger::LogFunction("PhoneLineWatcher_Stopped");
        if (auto helper = weak.lock()) {
            HfThreading::T().Post([helper]() -> plat::Task<void> {
                // Fixes the final count for OnLineAdded. With three lines added _lines becomes 3,
                // and the call numbered 3 can tell that it is the last one.
                helper->_lines = helper->_linesAdded;
                helper->_stopped = true;
                (void)helper->_lineEnumerationCompleted.TrySetResult(false);
                (void)helper->_watcherStopped.TrySetResult();
                return plat::CompletedTask();
            });
        }
    });
    Logger::Log("Starting PhoneLineWatcher", "Start");
    // Comes after all subscriptions, so no early event is missed.
    _phoneLineWatcher->Start();
    co_return true;
}

// Takes the pointer by value: the copy in the coroutine frame keeps the helper alive across the
// look-up.
plat::Task<void> PhoneLineWatcherHelper::OnLineAdded(std::shared_ptr<PhoneLineWatcherHelper> self,
                                                     plat::Guid lineId) {
    // Numbered before the first suspension and kept in a local, since later calls raise
    // _linesAdded while this one waits.
    const int n = ++self->_linesAdded;
    try {
        Logger::Log(fmt::format("{0}. Added LineId={1}", n, lineId.ToString()), "OnLineAdded");
        if (self->_lineFound.GetTask().IsCompleted()) {
            Logger::Log("Phone line already found", "OnLineAdded");
            co_return;
        }
        const auto line = co_await self->_platform->PhoneLineFromIdAsync(lineId);
        if (!line) {
            Logger::Log(level_enum::warn, fmt::format("{0}. Failed to get phone line", n),
                        "OnLineAdded");
        } else {
            Logger::LogPrivate(
                fmt::format("{0}. phone line transport is {1}, Id={2}, TransportDeviceId={3}", n,
                            plat::phoneline::ToString(line->Transport()), line->Id().ToString(),
                            line->TransportDeviceId()),
                "OnLineAdded");
            // Both must match; a Bluetooth line of another paired phone has a different transport
            // device id.
            if (line->Transport() == plat::phoneline::PhoneLineTransport::Bluetooth &&
                line->TransportDeviceId() == self->_phoneDeviceId) {
                if (HandsfreeUtil::IsTriggerSupported()) {
                    line->EnableTextReply(self->_enableTextReply);
                }
                // Stored before _lineFound completes, because GetLine reads _phoneLine once that
                // wait is over.
                self->_phoneLine = line;
                Logger::Log(fmt::format("{0}. Got the phone line", n), "OnLineAdded");
                (void)self->_lineFound.TrySetResult(true);
                co_return;
            }
            Logger::Log(fmt::format("{0}. Wrong phone line", n), "OnLineAdded");
        }
        // A null line and a wrong line both get here. Not found is answered just by the
        // last-numbered call, and once the watcher has stopped, as more lines could still arrive
        // before that.
        if (self->_stopped && n == self->_lines) {
            Logger::Log(fmt::format("{0}. Phone line not found", n), "OnLineAdded");
            (void)self->_lineFound.TrySetResult(false);
        }
    } catch (...) {
        // The failure ends here and leaves _lineFound pending, so a waiting GetLine goes on until
        // its timeout.
        Logger::Log(level_enum::err,
                    fmt::format("{0}. Exception: {1}", n, MessageOf(std::current_exception())),
                    "OnLineAdded");
    }
}

plat::Task<std::shared_ptr<plat::phoneline::IPhoneLine>> PhoneLineWatcherHelper::GetLine() {
    const auto self = shared_from_this();
    try {
        const bool enumerated = co_await _lineEnumerationCompleted.GetTask();
        if (!enumerated) {
            Logger::Log(level_enum::err, "Phone Line Enumeration failed", "GetLine");
            co_return nullptr;
        }
        Logger::Log("Phone line enumeration complete", "GetLine");
        // The Stopped handler sets _lines, so the stop is requested and awaited before waiting for
        // the line.
        _phoneLineWatcher->Stop();
        Logger::Log("Stopped PhoneLineWatcher", "GetLine");
        co_await _watcherStopped.GetTask();
        Logger::Log("PhoneLineWatcher stopped", "GetLine");

        // Bounded, because nothing completes _lineFound when no line was added. An empty optional
        // means the time ran out, false that the last line did not match.
        const auto found =
            co_await HandsfreeUtil::WithTimeout(_lineFound.GetTask(), _clock, kLineFoundWait);
        if (found) {
            Logger::Log(fmt::format("Phone line {0}found", *found ? "" : "not "), "GetLine");
        } else {
            Logger::Log(level_enum::err, "Phone line not found within timeout", "GetLine");
        }
    } catch (...) {
        Logger::Log(level_enum::err, "Exception: " + MessageOf(std::current_exception()),
                    "GetLine");
    }
    // Also reached after a timeout or an exception; the result is whatever line OnLineAdded has
    // stored.
    co_return _phoneLine;
}

void PhoneLineWatcherHelper::Stop() {
    Logger::LogFunction("Stop");
    // Does nothing before Start or when the watcher is no longer in the Started state. It does not
    // wait for the Stopped event.
    if (_phoneLineWatcher &&
        _phoneLineWatcher->Status() == plat::phoneline::PhoneLineWatcherStatus::Started) {
        _phoneLineWatcher->Stop();
        Logger::Log("Stopped PhoneLineWatcher", "Stop");
    }
}

}  // namespace DadAV
