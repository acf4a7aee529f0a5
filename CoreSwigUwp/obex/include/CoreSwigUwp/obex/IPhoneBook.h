#pragma once

// The core's phonebook-access interface: a service of the Bluetooth module whose own level is
// a share of its own. It has no constructor that makes a core object; PhoneBook is the
// session. Nothing of it is overridable from the program: the core never calls program code
// through it, so a subclass's override is reached by program calls only.
//
// Requests return at once; their completions run on the UI thread, once, with an error code
// whose value is 0 on success (ServiceErrors otherwise). `priority` puts a request ahead of
// the queued ones; `cancelable` lets cancelPendingActions answer it 20005. Every operation
// checks for a failure the core raised during its call, except Dispose.

#include <memory>

#include "CoreSwigUwp/SharedLevel.h"
#include "CoreSwigUwp/bluetooth/IBluetoothService.h"
#include "CoreSwigUwp/contacts_model/Callbacks.h"
#include "CoreSwigUwp/obex/ObexPINVOKE.h"

namespace Brindlewave::Swig::obex {

class IPhoneBook : private SharedLevel<ObexPINVOKE, rows::delete_IPhoneBook>,
                   public bluetooth::IBluetoothService {
public:
    using ContactCompletion = contacts_model::ContactCallback::Function;
    using ContactsCompletion = contacts_model::ContactVectorCallback::Function;
    using HeadersCompletion = contacts_model::ContactEntryVectorCallback::Function;
    using HistoryCompletion = contacts_model::CallHistoryRecordVectorCallback::Function;

    // A proxy over an existing interface; the base part owns the share its upcast makes.
    IPhoneBook(void* cPtr, bool cMemoryOwn);
    ~IPhoneBook() override;

    [[nodiscard]] static void* getCPtr(const IPhoneBook* phoneBook) noexcept {
        return phoneBook == nullptr ? nullptr : phoneBook->LevelHandle();
    }

    virtual void ping(Completion callback);
    virtual void setPrefetchHeadersEnabled(bool enabled);
    virtual void getHeaders(HeadersCompletion callback);
    virtual void getMissedCallHistory(HistoryCompletion callback);
    virtual void getCombinedCallHistory(HistoryCompletion callback);
    virtual void getContactByHandle(Text handle, bool priority, bool cancelable,
                                    ContactCompletion callback);
    virtual void getContactByNumber(Text number, bool priority, bool cancelable,
                                    ContactsCompletion callback);
    virtual void getContactByName(Text name, bool priority, bool cancelable,
                                  ContactsCompletion callback);
    virtual void cancelPendingActions();

    void Dispose() override;

private:
    using Level = SharedLevel<ObexPINVOKE, rows::delete_IPhoneBook>;
};

}  // namespace Brindlewave::Swig::obex
