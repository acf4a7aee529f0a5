#include "LinkdeckPwa/WebObjects/Push/PushSettingsManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <mutex>

#include <fmt/format.h>

#include <plat/Clock.h>
#include <plat/EventLoop.h>
#include <plat/TaskCompletionSource.h>
#include <plat/appmodel/LocalSettings.h>

#include "Common/Errors/ErrorReporter.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/LocalSettings/SettingConversion.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects::Push {

namespace {

using Brindlewave::Errors::ErrorReporter;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
namespace appmodel = plat::appmodel;

struct SerialContext {
    std::shared_ptr<plat::SyncContext> context;
    std::unique_ptr<plat::EventLoop> ownLoop;  // only when no context was current
};

const SerialContext& Serial() {
    static const SerialContext serial = [] {
        SerialContext made;
        made.context = plat::SyncContext::Current();
        if (!made.context) {
            made.ownLoop = plat::EventLoop::Start("PushSettings");
            made.context = made.ownLoop->Context();
        }
        return made;
    }();
    return serial;
}

std::shared_ptr<appmodel::IPropertySet> Payloads() {
    return appmodel::ApplicationData::LocalSettings()->CreateContainer(PushSettingsManager::kContainerName)->Values();
}

std::int64_t NowMilliseconds() {
    const auto sinceEpoch = plat::DefaultClock()->WallNow().time_since_epoch();
    return std::chrono::floor<std::chrono::milliseconds>(sinceEpoch).count();
}

std::int64_t KeyNumber(std::string_view key) {
    std::int64_t number = 0;
    (void)std::from_chars(key.data(), key.data() + key.size(), number);
    return number;
}

void ReportFailure(std::string_view step, std::exception_ptr failure) {
    Logger::Log(level_enum::err,
                fmt::format("{0} failed: {1}", step, ExceptionUtils::ToStringNoStack(failure)),
                step);
    ErrorReporter::ReportException(failure);
}

// Runs `step` on the serial context; a failure has no caller to go to, so it is reported.
template <typename Step>
void PostStep(std::string_view name, Step step) {
    const bool posted = Serial().context->TryPost([name, step = std::move(step)]() mutable {
        try {
            step();
        } catch (...) {
            ReportFailure(name, std::current_exception());
        }
    });
    if (!posted) {
        Logger::Log(level_enum::warn, "serial context refused the step", name);
    }
}

}  // namespace

std::shared_ptr<plat::SyncContext> PushSettingsManager::Context() { return Serial().context; }

void PushSettingsManager::ClearList() {
    PostStep("ClearList", [] {
        auto payloads = Payloads();
        for (const auto& key : payloads->Keys()) {
            (void)payloads->Remove(key);
        }
    });
}

void PushSettingsManager::PutPayload(std::string value) {
    PostStep("PutPayload", [value = std::move(value)] {
        auto payloads = Payloads();
        std::int64_t key = NowMilliseconds();
        Logger::Log(fmt::format("timestamp={0}", key), "PutPayload");
        while (payloads->Lookup(std::to_string(key))) {
            ++key;
        }
        payloads->Insert(std::to_string(key), appmodel::PropertyValue(value));
    });
}

void PushSettingsManager::SetValue(std::int64_t keyNum, std::string value) {
    Payloads()->Insert(std::to_string(keyNum), appmodel::PropertyValue(std::move(value)));
}

plat::Task<PushNotificationDataPairList> PushSettingsManager::DequeueLocalPayloadPairsAsync() {
    plat::TaskCompletionSource<PushNotificationDataPairList> result(
        plat::TaskCreationOptions::RunContinuationsAsynchronously);
    PostStep("DequeueLocalPayloadPairsAsync", [result] {
        std::vector<std::string> keys;
        PushNotificationDataPairList pairs;
        try {
            auto payloads = Payloads();
            keys = payloads->Keys();
            std::sort(keys.begin(), keys.end());
            for (const auto& key : keys) {
                auto value = payloads->Lookup(key);
                if (!value) {
                    continue;
                }
                pairs.push_back(std::make_shared<PushNotificationDataPair>(
                    KeyNumber(key), Brindlewave::LocalSettings::ConvertSetting<std::string>(*value)));
            }
        } catch (...) {
            result.TrySetException(std::current_exception());
            throw;
        }
        result.TrySetResult(std::move(pairs));
        auto payloads = Payloads();
        for (const auto& key : keys) {
            (void)payloads->Remove(key);
        }
    });
    return result.GetTask();
}

}  // namespace LinkdeckPwa::WebObjects::Push
