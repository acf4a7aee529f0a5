/*
 * Loads the external configuration, starts logging, and then publishes the build flavor and
 * related settings. The order matters at the start: the external configuration is read before the
 * logger is initialized, so its failure is carried along and reported afterwards. A failed load
 * does not stop the rest of the initialization.
 */
#include "LinkdeckUniversalClient/LifeCycle/ConfigInitializer.h"

#include <exception>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Configuration/ExternalConfigInitializer.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "LinkdeckSession/Log/LogLevelProvider.h"
#include "LinkdeckSession/Log/LoggerInitializer.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckUniversalClient/FlavorProvider.h"
#include "LinkdeckUniversalClient/Utils/UrlUtils.h"

namespace LinkdeckUniversalClient::LifeCycle {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

namespace {

constexpr const char* kAnalyticsEnvironmentKey = "AnalyticsEnvironment";

}  // namespace

void ConfigInitializer::Init() {
    // Holds a load failure until the logger has its level and can record it.
    std::exception_ptr configFailure;
    try {
        LinkdeckSession::Configuration::ExternalConfigInitializer::Init();
    } catch (...) {
        configFailure = std::current_exception();
    }

    // Starting values are the quiet ones: logging off and private logs disabled. They stand unless
    // GetPersistentLogSettings changes them.
    auto level = level_enum::off;
    bool disablePrivateLogs = true;
    LinkdeckSession::Log::LogLevelProvider::GetPersistentLogSettings(level, disablePrivateLogs);
    LinkdeckSession::Log::LoggerInitializer::Init(level, disablePrivateLogs, "");
    // Must stay below LoggerInitializer::Init, or the message would be logged before the level is
    // applied.
    if (configFailure) {
        Logger::Log(level_enum::err,
                    "signed configuration not loaded: " +
                        Brindlewave::Errors::ExceptionUtils::ToStringNoStack(configFailure),
                    "Init");
    }

    LinkdeckSession::Configuration::BuildConfig::Instance()->Init(
        FlavorProvider::Value, true, LinkdeckSession::ResourcesFixed::GetString(kAnalyticsEnvironmentKey),
        false);

    const auto settings = LinkdeckSession::LocalSettings::BuildConfigurationSettings::Instance();
    settings->SetBluetoothSupport(true);
    // The same flavor value goes to BuildConfig and to the settings; change both together.
    settings->SetFlavor(FlavorProvider::Value);
    settings->SetUrl(Utils::UrlUtils::GetNavigationUrl());
}

}  // namespace LinkdeckUniversalClient::LifeCycle
