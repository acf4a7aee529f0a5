/*
 * Reads single registry values and waits for a key to change, with an IRegistryProvider doing the
 * registry calls. A read opens the key, fetches one value, closes the key and logs the outcome. A
 * listener is a coroutine that opens the wanted key, or its parent if that fails, arms one
 * notification and sleeps until the signal fires. It sees one change per arming: a change in the
 * key itself runs the callback and ends it, while a parent change that did not create the key
 * starts another listener on the parent.
 */
#include "Utils/Registry/RegistryHelper.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace Utils::Registry {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// Listen passes this as the member name, so its log lines carry the name of the public method.
constexpr const char* kListeningMember = "StartListening";

[[nodiscard]] std::string HiveName(Hive hive) {
    return plat::registry::ToString(hive);
}

// One listener, from opening the key to handling its change. Holds the provider weakly: the
// registry's signal keeps this frame alive while it waits, so a strong reference would keep
// the registry alive through its own signal.
plat::Task<bool> Listen(std::weak_ptr<IRegistryProvider> weakProvider, Hive hive,
                        std::string parentPath, std::string keyToWatch,
                        std::function<void()> callback, bool shouldWatchFullPath) {
    auto provider = weakProvider.lock();
    if (!provider) {
        co_return false;
    }
    const std::string watchedPath =
        shouldWatchFullPath ? parentPath + "\\" + keyToWatch : parentPath;

    KeyHandle key = 0;
    std::int32_t code = provider->OpenKey(hive, watchedPath, true, key);
    if (code != 0) {
        Logger::LogPrivate(level_enum::warn,
                           fmt::format("got value {0} while trying to open {1}->{2}", code,
                                       HiveName(hive), watchedPath),
                           kListeningMember);
        // Falls back from the key to its parent once: with P and K, P\K is tried first and then P.
        // The second pass has shouldWatchFullPath false, so a missing parent ends with false.
        if (shouldWatchFullPath) {
            provider.reset();
            co_return co_await Listen(std::move(weakProvider), hive, std::move(parentPath),
                                      std::move(keyToWatch), std::move(callback), false);
        }
        co_return false;
    }

    const ChangeSignal signal;
    code = provider->ListenForNextChange(key, signal);
    if (code != 0) {
        Logger::LogPrivate(level_enum::err,
                           fmt::format("got value {0} while trying to listen to {1}->{2}", code,
                                       HiveName(hive), watchedPath),
                           kListeningMember);
        provider->CloseKey(key);
        co_return false;
    }
    // Must come before the wait, since a local held across co_await lives on in the coroutine
    // frame.
    provider.reset();

    // Resumes on a thread-pool thread, never inside the registry's call that set the signal.
    const bool changed = co_await signal.Changed().ConfigureAwait(false);
    provider = weakProvider.lock();
    if (!provider) {
        co_return false;
    }
    // Closed before the result is looked at, so that a wait that ended without a change releases
    // the key too.
    provider->CloseKey(key);
    if (!changed) {
        co_return false;
    }

    // The notification is used up and is not armed again here; a caller that wants the next change
    // starts a new listener.
    if (shouldWatchFullPath) {
        Logger::LogPrivate(
            fmt::format("detected change in full path {0}->{1}", HiveName(hive), watchedPath),
            kListeningMember);
        if (callback) {
            callback();
        }
        co_return true;
    }

    // The parent also reports changes that have nothing to do with the key, so opening the key
    // tells whether it now exists; the handle serves only that test.
    KeyHandle created = 0;
    if (provider->OpenKey(hive, parentPath + "\\" + keyToWatch, false, created) == 0) {
        Logger::LogPrivate(fmt::format("detected change in parent path {0}->{1} and now key {2} "
                                       "exists",
                                       HiveName(hive), watchedPath, keyToWatch),
                           kListeningMember);
        provider->CloseKey(created);
        if (callback) {
            callback();
        }
    } else {
        Logger::LogPrivate(fmt::format("detected change in parent path {0}->{1} but key {2} "
                                       "doesn't exist yet",
                                       HiveName(hive), watchedPath, keyToWatch),
                           kListeningMember);
        provider.reset();
        // Keeps watching the parent in a detached task. The caller's task still ends with true,
        // which means that a change was seen and not that the callback ran; what the callback
        // captures must therefore stay alive beyond that task.
        plat::Detach(Listen(std::move(weakProvider), hive, std::move(parentPath),
                            std::move(keyToWatch), std::move(callback), false));
    }
    co_return true;
}

}  // namespace

RegistryHelper::RegistryHelper(std::shared_ptr<IRegistryProvider> provider)
    : _provider(std::move(provider)) {
    if (!_provider) {
        throw plat::ArgumentNullException("provider");
    }
}

// Fills text or number according to kind and leaves the other empty. Both stay empty if the key
// cannot be opened or the value cannot be read, so the caller can tell these cases apart only in
// the log.
RegistryHelper::Read RegistryHelper::ReadAs(Kind kind, Hive hive, std::string_view keyPath,
                                            std::string_view valueName) const {
    Read read;
    KeyHandle key = 0;
    const std::int32_t code = _provider->OpenKey(hive, keyPath, false, key);
    if (code != 0) {
        Logger::LogPrivate(level_enum::err,
                           fmt::format("got value {0} while trying to open {1}->{2}", code,
                                       HiveName(hive), keyPath),
                           "ReadValue");
        return read;
    }
    bool found = false;
    if (kind == Kind::String) {
        read.text = _provider->ReadValueString(key, valueName);
        found = read.text.has_value();
    } else {
        read.number = _provider->ReadValueInt(key, valueName);
        found = read.number.has_value();
    }
    if (!found) {
        Logger::LogPrivate(level_enum::warn,
                           fmt::format("couldn't read {0} value of to open {1}->{2}->{3}",
                                       kind == Kind::String ? "System.String" : "System.Int32",
                                       HiveName(hive), keyPath, valueName),
                           "ReadValue");
    }
    _provider->CloseKey(key);
    return read;
}

std::optional<std::int32_t> RegistryHelper::ReadInt(Hive hive, std::string_view keyPath,
                                                    std::string_view valueName) const {
    auto value = ReadValue<std::int32_t>(hive, keyPath, valueName);
    Logger::LogPrivate(fmt::format("got value {0} for {1}->{2}->{3}",
                                   value ? std::to_string(*value) : std::string(), HiveName(hive),
                                   keyPath, valueName));
    return value;
}

std::optional<std::string> RegistryHelper::ReadString(Hive hive, std::string_view keyPath,
                                                      std::string_view valueName) const {
    auto value = ReadValue<std::string>(hive, keyPath, valueName);
    // A missing value and an empty string give the same log text here, though the returned
    // optional differs.
    Logger::LogPrivate(fmt::format("got value {0} for {1}->{2}->{3}", value.value_or(""),
                                   HiveName(hive), keyPath, valueName));
    return value;
}

plat::Task<bool> RegistryHelper::StartListening(Hive hive, std::string parentPath,
                                                std::string keyToWatch,
                                                std::function<void()> callback) const {
    return StartListening(hive, std::move(parentPath), std::move(keyToWatch), std::move(callback),
                          true);
}

plat::Task<bool> RegistryHelper::StartListening(Hive hive, std::string parentPath,
                                                std::string keyToWatch,
                                                std::function<void()> callback,
                                                bool shouldWatchFullPath) const {
    // _provider turns into a weak_ptr here, so a waiting listener does not prolong the provider's
    // life.
    return Listen(_provider, hive, std::move(parentPath), std::move(keyToWatch),
                  std::move(callback), shouldWatchFullPath);
}

}  // namespace Utils::Registry
