#pragma once

// The core's phonebook-access session with the phone (three levels: its own share, the
// IPhoneBook part's and the service base's, each released once by Dispose, own first). Not
// overridable from the program: a subclass's getContacts is never called by the core.
// Completions run on the UI thread, once (see IPhoneBook.h).

#include "CoreSwigUwp/obex/IPhoneBook.h"

namespace Brindlewave::Swig::obex {

class PhoneBook : private SharedLevel<ObexPINVOKE, rows::delete_PhoneBook>, public IPhoneBook {
public:
    // A new session, owned. No check.
    PhoneBook();
    PhoneBook(void* cPtr, bool cMemoryOwn);
    ~PhoneBook() override;

    [[nodiscard]] static void* getCPtr(const PhoneBook* phoneBook) noexcept {
        return phoneBook == nullptr ? nullptr : phoneBook->PhoneBookHandle();
    }

    void ping(Completion callback) override;
    void setPrefetchHeadersEnabled(bool enabled) override;
    void getHeaders(HeadersCompletion callback) override;
    void getMissedCallHistory(HistoryCompletion callback) override;
    void getCombinedCallHistory(HistoryCompletion callback) override;
    void getContactByHandle(Text handle, bool priority, bool cancelable,
                            ContactCompletion callback) override;
    void getContactByNumber(Text number, bool priority, bool cancelable,
                            ContactsCompletion callback) override;
    void getContactByName(Text name, bool priority, bool cancelable,
                          ContactsCompletion callback) override;
    void cancelPendingActions() override;
    void connect(Peer peer, Completion callback) override;
    void disconnect(Completion callback) override;
    void forceDisconnect(Completion callback) override;

    // Whether the phone is an iPhone; kept by the session.
    void setIos(bool isIos);
    virtual void getContacts(ContactsCompletion callback);

    void Dispose() override;

protected:
    // For a subclass below a subclass: the session's own handle.
    [[nodiscard]] void* PhoneBookHandle() const noexcept { return Level::LevelHandle(); }

private:
    using Level = SharedLevel<ObexPINVOKE, rows::delete_PhoneBook>;
};

}  // namespace Brindlewave::Swig::obex
