#pragma once

// Publishes an RFCOMM service record through a background task whose RFCOMM connection
// trigger carries it, so the system keeps advertising it while the app is not running. On
// Linux the registration is only recorded; nothing advertises the record.

#include <cstdint>
#include <memory>
#include <optional>

#include "ObexWrapper/UwpObexTypes.h"
#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/appmodel/BackgroundTaskPlatform.h"

namespace ObexWrapper {

class UwpClientServicePublish {
public:
    UwpClientServicePublish() = delete;

    static constexpr auto TASK_NAME = "ClientSdpAdvertiseTask";
    static constexpr auto kEntryPoint = "ObexWrapper.BackgroundTasks.SdpAdvertiseTask";

    // Replaces an earlier registration (waiting for it to end) with one whose trigger serves
    // `FromShortId(uuid)` with the record `sdp`. Never faults: false, with the reason logged,
    // when `sdp` is none or the registration failed or was refused.
    [[nodiscard]] static plat::Task<bool> Publish(
        std::optional<Bytes> sdp, std::uint32_t uuid,
        std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform = nullptr,
        std::shared_ptr<plat::IClock> clock = nullptr);
    [[nodiscard]] static plat::Task<void> Unpublish(
        std::shared_ptr<plat::appmodel::BackgroundTaskPlatform> platform = nullptr,
        std::shared_ptr<plat::IClock> clock = nullptr);
};

}  // namespace ObexWrapper
