#include <fmt/format.h>

#include <plat/TaskCombinators.h>
#include <plat/appmodel/AppDataPaths.h>

#include "Common/Compression/Compression.h"
#include "Common/Logging/Logger.h"
#include "LinkdeckSession/JavascriptEngine/ScriptCache.h"
#include "LinkdeckSession/JavascriptEngine/ScriptLoader.h"
#include "LinkdeckSession/JavascriptEngine/ScriptNetworkLoader.h"
#include "LinkdeckSession/LocalSettings/BuildConfigurationSettings.h"
#include "Utils/Persistence/StoreFile.h"

namespace LinkdeckSession::JavascriptEngine {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using LinkdeckPwa::WebObjects::Networking::IHttpClientProvider;

std::string_view ToString(CachePolicyOptions policy) noexcept {
    return policy == CachePolicyOptions::PreferCached ? "PreferCached" : "PreferNew";
}

// --- ScriptLoader ---

ScriptLoader::ScriptLoader(std::shared_ptr<IJsEngineScriptCache> cache,
                           std::shared_ptr<IJsEngineNetworkScriptLoader> networkLoader)
    : _cache(std::move(cache)), _networkLoader(std::move(networkLoader)) {}

std::shared_ptr<ScriptLoader> ScriptLoader::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<ScriptLoader>(
        resolver.Component<IJsEngineScriptCache>("cache"),
        resolver.Component<IJsEngineNetworkScriptLoader>("networkLoader"));
}

plat::Task<std::optional<std::string>> ScriptLoader::Load() {
    const auto policy = CachePolicy();
    Logger::Log(std::string("LoadInternal() Cache policy: ").append(ToString(policy)));
    if (policy == CachePolicyOptions::PreferCached) {
        auto cached = co_await _cache->Get();
        if (cached) {
            co_return cached;
        }
    }
    auto fresh = co_await _networkLoader->Load();
    if (fresh) {
        static_cast<void>(co_await _cache->Set(*fresh));
        co_return fresh;
    }
    Logger::Log("could not get script from web trying to get from cache");
    co_return co_await _cache->Get();
}

// --- ScriptNetworkLoader ---

ScriptNetworkLoader::ScriptNetworkLoader(std::shared_ptr<IHttpClientProvider> clientProvider,
                                         std::string_view configuredUrl)
    : _clientProvider(std::move(clientProvider)), _scriptUrl(MakeScriptUrl(configuredUrl)) {}

std::shared_ptr<ScriptNetworkLoader> ScriptNetworkLoader::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<ScriptNetworkLoader>(
        resolver.Component<IHttpClientProvider>("clientProvider"),
        LocalSettings::BuildConfigurationSettings::Instance()->Url());
}

std::string ScriptNetworkLoader::MakeScriptUrl(std::string_view configuredUrl) {
    while (!configuredUrl.empty() && configuredUrl.back() == '/') {
        configuredUrl.remove_suffix(1);
    }
    return std::string(configuredUrl).append(kScriptPath);
}

plat::Task<std::optional<std::string>> ScriptNetworkLoader::Load() {
    try {
        auto container = _clientProvider->Allocate();
        plat::net::HttpRequestMessage request;
        request.RequestUri = _scriptUrl;
        const auto response = co_await container->Client().SendRequestAsync(std::move(request));
        container->Dispose();
        if (!response.IsSuccessStatusCode() || response.Content.empty()) {
            Logger::Log(level_enum::err, fmt::format("Error during load: status {0}, {1} bytes",
                                                     response.StatusCode, response.Content.size()));
            co_return std::nullopt;
        }
        co_return std::string(response.Content.begin(), response.Content.end());
    } catch (const std::exception& error) {
        Logger::Log(level_enum::err, std::string("Error during load: ") + error.what());
    }
    co_return std::nullopt;
}

// --- ScriptCache ---

namespace {

Brindlewave::Utils::Persistence::StoreFile CacheFile() {
    return Brindlewave::Utils::Persistence::StoreFile(ScriptCache::CacheFilePath());
}

}  // namespace

ScriptCache::ScriptCache() = default;

std::shared_ptr<ScriptCache> ScriptCache::Create(plat::ioc::Resolver&) {
    return std::make_shared<ScriptCache>();
}

std::filesystem::path ScriptCache::CacheFilePath() {
    return plat::appmodel::AppDataPaths::LocalFolder() / kCacheFileName;
}

plat::Task<bool> ScriptCache::Set(std::string script) {
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    try {
        auto packed =
            co_await _encryption.Encrypt(Brindlewave::Compression::Compression::Compress(script));
        CacheFile().ReplaceText(
            std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
        co_return true;
    } catch (const std::exception& error) {
        Logger::Log(level_enum::err,
                    fmt::format("Failed Saving script in cache: {0}", error.what()));
    }
    co_return false;
}

plat::Task<std::optional<std::string>> ScriptCache::Get() {
    co_await plat::SwitchTo(plat::ThreadPool::Default());
    std::string failure;
    try {
        const auto file = CacheFile();
        const auto stored = file.ReadText();
        if (!stored) {
            co_return std::nullopt;
        }
        auto plain = co_await _encryption.Decrypt(
            Brindlewave::Encryption::Bytes(stored->begin(), stored->end()));
        co_return Brindlewave::Compression::Compression::Decompress(plain);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    Logger::Log(level_enum::err,
                fmt::format("Error during load cache: {0}, erasing cache", failure));
    std::error_code ignored;
    std::filesystem::remove(CacheFilePath(), ignored);
    co_return std::nullopt;
}

}  // namespace LinkdeckSession::JavascriptEngine
