#pragma once

// The core's phonebook session (`obex` module's PhoneBook and PhoneBookReconnectable): a
// session of the service base over a phonebook-access client (corepwa/phonebook_client.h).
//
// Requests wait in the session's own queue, a `priority` one at its front, and run one at a
// time on the worker; each is answered once from the core's thread in its own family: 20004
// when not connected, 20005 when cancelled (cancelPendingActions answers the queued
// cancelable ones at once; one in flight finishes its exchange and then answers 20005) or
// when the link went while it waited. With header prefetch on, the listing is pulled once
// after connecting and getHeaders is answered from that copy. A reconnectable session
// retries after link loss as ReconnectingService does.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bluetooth/ReconnectingService.h"
#include "corepwa/phonebook_client.h"

namespace plat::corepwa::obex {

inline constexpr ClassId kIPhoneBook{"IPhoneBook"};
inline constexpr ClassId kPhoneBook{"PhoneBook"};
inline constexpr ClassId kPhoneBookReconnectable{"PhoneBookReconnectable"};

class PhoneBookCore : public bluetooth::ReconnectingService {
public:
    explicit PhoneBookCore(std::vector<std::uint32_t> retryIntervals = {});

    // Completions are copies the session owns, null for none.
    void Ping(void* completion);
    void GetHeaders(void* completion);
    void GetHistory(bool missed, void* completion);
    void GetContactByHandle(std::string handle, bool priority, bool cancelable, void* completion);
    void GetContactsBy(::corepwa::phonebook::SearchBy by, std::string value, bool priority,
                       bool cancelable, void* completion);
    void GetContacts(void* completion);
    void CancelPendingActions();
    void SetPrefetchHeaders(bool enabled);
    void SetIos(bool isIos);
    [[nodiscard]] bool IsIos() const;

    // Waits for the worker to run what it had queued (never from the worker).
    void FlushWorker();

protected:
    std::int32_t OpenLink(const bluetooth::PeerCore& peer) override;
    void CloseLink() override;
    void LinkOpened() override;

private:
    using Client = ::corepwa::phonebook::IPhonebookClient;
    // One queued request: `run` makes the answer on the worker, `fail` answers it with a code.
    struct Pending {
        bool cancelable = false;
        std::function<std::function<void()>(Client&)> run;
        std::function<void(std::int32_t)> fail;
        bool cancelled = false;
    };

    [[nodiscard]] std::shared_ptr<PhoneBookCore> Self() {
        return std::static_pointer_cast<PhoneBookCore>(shared_from_this());
    }
    void Enqueue(std::shared_ptr<Pending> request, bool priority);
    void RunNext();
    void PhoneDropped();

    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<Pending>> queue_;
    std::shared_ptr<Pending> inFlight_;
    std::unique_ptr<Client> client_;  // worker only
    std::optional<std::vector<::corepwa::phonebook::EntryRecord>> prefetched_;
    bool prefetch_ = false;
    bool ios_ = false;
};

using PhoneBookObjects = SharedObjects<PhoneBookCore>;

}  // namespace plat::corepwa::obex
