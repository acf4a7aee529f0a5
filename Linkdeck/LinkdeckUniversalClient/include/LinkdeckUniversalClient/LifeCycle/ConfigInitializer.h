#pragma once

// The window process's configuration, first of its start-up: the signed configuration, the
// log, the build configuration and the build settings the other processes read.

namespace LinkdeckUniversalClient::LifeCycle {

class ConfigInitializer {
public:
    ConfigInitializer() = delete;

    // In order: the signed configuration (a failure keeps the defaults and is logged once the
    // log is up), the log from the persisted settings, the build configuration (this
    // edition, Bluetooth on, the packaged analytics environment, with a window), then the
    // build settings: Bluetooth support, the edition and the web application's address.
    static void Init();
};

}  // namespace LinkdeckUniversalClient::LifeCycle
