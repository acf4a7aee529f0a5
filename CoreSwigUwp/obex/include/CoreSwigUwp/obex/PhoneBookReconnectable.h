#pragma once

// The phonebook session that connects again after link loss, after each of its retry
// intervals (milliseconds of the core's clock) in turn. Four levels, released own first.

#include "CoreSwigUwp/common/UintVector.h"
#include "CoreSwigUwp/obex/PhoneBook.h"

namespace Brindlewave::Swig::obex {

class PhoneBookReconnectable
    : private SharedLevel<ObexPINVOKE, rows::delete_PhoneBookReconnectable>,
      public PhoneBook {
public:
    // A new session with `retryIntervals` (null passes a null handle: no retries). No check.
    explicit PhoneBookReconnectable(const common::UintVector* retryIntervals);
    PhoneBookReconnectable(void* cPtr, bool cMemoryOwn);
    ~PhoneBookReconnectable() override;

    [[nodiscard]] static void* getCPtr(const PhoneBookReconnectable* phoneBook) noexcept {
        return phoneBook == nullptr ? nullptr : phoneBook->Level::LevelHandle();
    }

    void connect(Peer peer, Completion callback) override;
    void disconnect(Completion callback) override;
    void forceDisconnect(Completion callback) override;
    // Asks the session to connect again now.
    void retryConnect();

    void Dispose() override;

private:
    using Level = SharedLevel<ObexPINVOKE, rows::delete_PhoneBookReconnectable>;
};

}  // namespace Brindlewave::Swig::obex
