#pragma once

// Push payloads parked for the web application until it asks for them, in the local settings
// container "PushNotificationsPayload": one entry per payload, keyed by the decimal
// milliseconds since 1970 (UTC, on the process's default clock) when it was parked.
//
// Threads: any. Every change of the container runs on one serial context, the one current at
// the manager's first use (a loop of its own when there was none), one change at a time in
// posting order. A change that fails (a payload over the settings' size limit, a failed
// write) is logged and reported; nothing is stored then.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <plat/SyncContext.h>
#include <plat/Task.h>

namespace LinkdeckPwa::WebObjects::Push {

class PushNotificationDataPair final {
public:
    PushNotificationDataPair(std::int64_t timestamp, std::string data)
        : timestamp_(timestamp), data_(std::move(data)) {}
    [[nodiscard]] static std::shared_ptr<PushNotificationDataPair> Create(std::int64_t timestamp,
                                                                          std::string data) {
        return std::make_shared<PushNotificationDataPair>(timestamp, std::move(data));
    }

    [[nodiscard]] const std::string& get_Data() const noexcept { return data_; }
    [[nodiscard]] std::int64_t get_Timestamp() const noexcept { return timestamp_; }

private:
    std::int64_t timestamp_;
    std::string data_;
};

using PushNotificationDataPairList = std::vector<std::shared_ptr<PushNotificationDataPair>>;

class PushSettingsManager final {
public:
    static constexpr std::string_view kContainerName = "PushNotificationsPayload";

    PushSettingsManager() = delete;

    // Removes every parked payload (posted).
    static void ClearList();
    // Parks `value` under the current millisecond (posted). Two payloads parked in the same
    // millisecond are both kept: the later one takes the next free number.
    static void PutPayload(std::string value);

    // Every parked payload in key order, then removes them (posted). The entries go only once
    // the list was handed over.
    [[nodiscard]] static plat::Task<PushNotificationDataPairList> DequeueLocalPayloadPairsAsync();
    // Stores `value` under the decimal text of `keyNum` at once, on the caller's thread.
    static void SetValue(std::int64_t keyNum, std::string value);

    // The serial context every change runs on.
    [[nodiscard]] static std::shared_ptr<plat::SyncContext> Context();
};

}  // namespace LinkdeckPwa::WebObjects::Push
