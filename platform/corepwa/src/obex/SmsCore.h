#pragma once

// The core's message-access session (`obex` module's Sms and SmsReconnectable): a session of
// the service base over a MAP client (corepwa/map/MapClient.h) on the core's OBEX host roles.
//
// Every request runs on the service's worker and is answered once from the core's thread:
// 20004 when not connected, 20005 when the link went while it waited, 20008 for an OBEX
// error, a time-out or bytes the protocol does not allow. Reports from the phone are fetched
// on the worker and dispatched from the core's thread through the slots (or the core's own
// implementations, which emit the signals). A reconnectable session tries to connect again
// after link loss after each of its retry intervals in turn (core clock, milliseconds).

#include <array>
#include <map>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "avstack_base/MediaObjects.h"
#include "bluetooth/ReconnectingService.h"
#include "corepwa/map/MapClient.h"
#include "corepwa/obex_rows.h"

namespace plat::corepwa::obex {

namespace slots = ::corepwa::slots::obex;

inline constexpr ClassId kSms{"Sms"};
inline constexpr ClassId kSmsReconnectable{"SmsReconnectable"};

// The nine signals, in the order of their entries.
enum class SmsSignal : std::size_t {
    onIncomingMessage,
    onSendStatusChanged,
    onMessageShift,
    onDeliveryStatusChanged,
    onOutgoingMessage,
    onOutgoingMessageFromPc,
    onMessageDeleted,
    onReadStatusChanged,
    onUnexpectedSystemMessage,
    count
};

// The supported-features bits the session reports (notification, browsing, uploading,
// delete, instance information, extended event reports 1.1, conversation listing).
inline constexpr std::uint32_t kMapSupportedFeatures = 0x0000067F;

class SmsCore : public bluetooth::ReconnectingService {
public:
    explicit SmsCore(std::vector<std::uint32_t> retryIntervals = {});

    void PublishAll();
    [[nodiscard]] callbacks::SignalCore& Signal(SmsSignal signal) noexcept {
        return signals_[static_cast<std::size_t>(signal)];
    }

    // The flags and init's handles are only kept.
    std::atomic<bool> ios{false};
    std::atomic<bool> legacy{false};
    std::atomic<bool> smsThroughAppDisabled{false};
    std::atomic<void*> appNotificationClient{nullptr};
    std::atomic<void*> smsCache{nullptr};

    // The core's own request implementations; completions are copies the callee owns.
    void OwnSendMessage(std::int32_t type, std::string conversationId,
                        std::vector<std::string> numbers, std::string contents,
                        std::uint64_t timeoutMs, void* completion);
    void OwnGetConvoList(std::uint16_t idx, std::uint16_t count, void* completion);
    void OwnGetConversation(std::string id, std::uint16_t idx, std::uint16_t count,
                            void* completion);
    void OwnGetMsg(std::string handle, void* completion);
    void OwnSetStatus(std::string handle, std::uint8_t indicator, bool value, void* completion);

    // The dispatch operations as the core runs them: a slot, or the core's own.
    void DispatchIncoming(void* message, std::string_view entry);
    void DispatchOutgoing(void* message, std::string_view entry);
    void DispatchNewOutgoing(const char* handle, const char* conversationId, const char* time,
                             std::string_view entry);
    void DispatchSendStatus(const char* handle, bool ok, std::string_view entry);
    void DispatchDeliveryStatus(const char* handle, bool ok, std::string_view entry);
    // The core's own implementations: they emit their signals.
    void OwnDispatchMessage(SmsSignal signal, void* message, std::string_view entry);
    void OwnDispatchNewOutgoing(std::string_view entry);
    void OwnDispatchStatus(SmsSignal signal, const char* handle, bool ok, std::string_view entry);

    // Waits for the worker to run what it had queued (never from the worker).
    void FlushWorker();
    // Test controls: the next answer of an operation; a signal emitted from the core's thread.
    void SetNextAnswer(std::string operation, std::int32_t code);
    void EmitForTest(std::string_view name);

    // The override slots 4 to 22 (slots 0 to 3 are the service base's).
    media::OverrideSlots overrides{slots::Sms::kSlotCount};

protected:
    std::int32_t OpenLink(const bluetooth::PeerCore& peer) override;
    void CloseLink() override;

private:
    [[nodiscard]] std::shared_ptr<SmsCore> Self() {
        return std::static_pointer_cast<SmsCore>(shared_from_this());
    }
    // Runs `work(client)` on the worker when connected; `fail(code)` from the core's thread
    // otherwise (20004 now, 20005 when the link went before it ran).
    void SessionWork(std::string_view operation, std::function<void(map::MapClient&)> work,
                     std::function<void(std::int32_t)> fail);
    void Reports(const std::vector<map::EventReport>& reports);
    void Report(map::MapClient& client, const map::EventReport& report);

    std::array<callbacks::SignalCore, static_cast<std::size_t>(SmsSignal::count)> signals_;
    std::shared_ptr<map::MapClient> client_;  // worker only
    std::mutex mutex_;
    std::map<std::string, std::int32_t, std::less<>> nextAnswers_;
};

using SmsObjects = SharedObjects<SmsCore>;

}  // namespace plat::corepwa::obex
