#include "CoreSwigUwp/obex/PhoneBook.h"
#include "CoreSwigUwp/obex/PhoneBookReconnectable.h"

namespace Brindlewave::Swig::obex {

namespace {

namespace cb = ::corepwa::callbacks;
using CompletionKind = KindTraits<kinds::Cb<cb::common::ErrorCodeCallback>>;
using ContactKind = KindTraits<kinds::Cb<cb::contacts_model::ContactCallback>>;
using ContactsKind = KindTraits<kinds::Cb<cb::contacts_model::ContactVectorCallback>>;
using HeadersKind = KindTraits<kinds::Cb<cb::contacts_model::ContactEntryVectorCallback>>;
using HistoryKind = KindTraits<kinds::Cb<cb::contacts_model::CallHistoryRecordVectorCallback>>;

}  // namespace

// The nine requests of IPhoneBook and PhoneBook, each on its own class's entry: `Cls` is the
// entry prefix, `self` the handle of that level.
#define PHONEBOOK_REQUESTS(Cls, Scope, self)                                                      \
    void Scope::ping(Completion callback) {                                                       \
        const CompletionKind::Arg completion(callback);                                           \
        ObexPINVOKE::Invoke<rows::Cls##_ping>(self, completion.get());                            \
    }                                                                                             \
    void Scope::setPrefetchHeadersEnabled(bool enabled) {                                         \
        ObexPINVOKE::Invoke<rows::Cls##_setPrefetchHeadersEnabled>(self, enabled ? 1 : 0);        \
    }                                                                                             \
    void Scope::getHeaders(HeadersCompletion callback) {                                          \
        const HeadersKind::Arg completion(callback);                                              \
        ObexPINVOKE::Invoke<rows::Cls##_getHeaders>(self, completion.get());                      \
    }                                                                                             \
    void Scope::getMissedCallHistory(HistoryCompletion callback) {                                \
        const HistoryKind::Arg completion(callback);                                              \
        ObexPINVOKE::Invoke<rows::Cls##_getMissedCallHistory>(self, completion.get());            \
    }                                                                                             \
    void Scope::getCombinedCallHistory(HistoryCompletion callback) {                              \
        const HistoryKind::Arg completion(callback);                                              \
        ObexPINVOKE::Invoke<rows::Cls##_getCombinedCallHistory>(self, completion.get());          \
    }                                                                                             \
    void Scope::getContactByHandle(Text handle, bool priority, bool cancelable,                   \
                                   ContactCompletion callback) {                                  \
        const ContactKind::Arg completion(callback);                                              \
        ObexPINVOKE::Invoke<rows::Cls##_getContactByHandle>(self, NarrowArg(handle),              \
                                                            priority ? 1 : 0, cancelable ? 1 : 0, \
                                                            completion.get());                    \
    }                                                                                             \
    void Scope::getContactByNumber(Text number, bool priority, bool cancelable,                   \
                                   ContactsCompletion callback) {                                 \
        const ContactsKind::Arg completion(callback);                                             \
        ObexPINVOKE::Invoke<rows::Cls##_getContactByNumber>(self, NarrowArg(number),              \
                                                            priority ? 1 : 0, cancelable ? 1 : 0, \
                                                            completion.get());                    \
    }                                                                                             \
    void Scope::getContactByName(Text name, bool priority, bool cancelable,                       \
                                 ContactsCompletion callback) {                                   \
        const ContactsKind::Arg completion(callback);                                             \
        ObexPINVOKE::Invoke<rows::Cls##_getContactByName>(self, NarrowArg(name), priority ? 1 : 0, \
                                                          cancelable ? 1 : 0, completion.get());  \
    }                                                                                             \
    void Scope::cancelPendingActions() {                                                          \
        ObexPINVOKE::Invoke<rows::Cls##_cancelPendingActions>(self);                              \
    }

// ---- IPhoneBook ---------------------------------------------------------------------------
IPhoneBook::IPhoneBook(void* cPtr, bool cMemoryOwn)
    : Level(cPtr, cMemoryOwn),
      IBluetoothService(ObexPINVOKE::Call<rows::IPhoneBook_SWIGSmartPtrUpcast>(cPtr), true) {}

IPhoneBook::~IPhoneBook() {
    DisposeNoThrow();
}

void IPhoneBook::Dispose() {
    std::lock_guard lock(Mutex());
    Level::ReleaseLevel();
    IBluetoothService::Dispose();
}

PHONEBOOK_REQUESTS(IPhoneBook, IPhoneBook, Level::LevelHandle())

// ---- PhoneBook ----------------------------------------------------------------------------
PhoneBook::PhoneBook()
    : Level(ObexPINVOKE::Call<rows::new_PhoneBook>(), true),
      IPhoneBook(ObexPINVOKE::Call<rows::PhoneBook_SWIGSmartPtrUpcast>(Level::LevelHandle()), true) {}

PhoneBook::PhoneBook(void* cPtr, bool cMemoryOwn)
    : Level(cPtr, cMemoryOwn),
      IPhoneBook(ObexPINVOKE::Call<rows::PhoneBook_SWIGSmartPtrUpcast>(cPtr), true) {}

PhoneBook::~PhoneBook() {
    DisposeNoThrow();
}

void PhoneBook::Dispose() {
    std::lock_guard lock(Mutex());
    Level::ReleaseLevel();
    IPhoneBook::Dispose();
}

PHONEBOOK_REQUESTS(PhoneBook, PhoneBook, PhoneBookHandle())
#undef PHONEBOOK_REQUESTS

void PhoneBook::connect(Peer peer, Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::PhoneBook_connect>(PhoneBookHandle(), ProxyBase::getCPtr(peer.get()),
                                                 completion.get());
}
void PhoneBook::disconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::PhoneBook_disconnect>(PhoneBookHandle(), completion.get());
}
void PhoneBook::forceDisconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::PhoneBook_forceDisconnect>(PhoneBookHandle(), completion.get());
}
void PhoneBook::setIos(bool isIos) {
    ObexPINVOKE::Invoke<rows::PhoneBook_setIos>(PhoneBookHandle(), isIos ? 1 : 0);
}
void PhoneBook::getContacts(ContactsCompletion callback) {
    const ContactsKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::PhoneBook_getContacts>(PhoneBookHandle(), completion.get());
}

// ---- PhoneBookReconnectable ---------------------------------------------------------------
PhoneBookReconnectable::PhoneBookReconnectable(const common::UintVector* retryIntervals)
    : Level(ObexPINVOKE::Call<rows::new_PhoneBookReconnectable>(ProxyBase::getCPtr(retryIntervals)),
            true),
      PhoneBook(ObexPINVOKE::Call<rows::PhoneBookReconnectable_SWIGSmartPtrUpcast>(
                    Level::LevelHandle()),
                true) {}

PhoneBookReconnectable::PhoneBookReconnectable(void* cPtr, bool cMemoryOwn)
    : Level(cPtr, cMemoryOwn),
      PhoneBook(ObexPINVOKE::Call<rows::PhoneBookReconnectable_SWIGSmartPtrUpcast>(cPtr), true) {}

PhoneBookReconnectable::~PhoneBookReconnectable() {
    DisposeNoThrow();
}

void PhoneBookReconnectable::Dispose() {
    std::lock_guard lock(Mutex());
    Level::ReleaseLevel();
    PhoneBook::Dispose();
}

void PhoneBookReconnectable::connect(Peer peer, Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::PhoneBookReconnectable_connect>(
        Level::LevelHandle(), ProxyBase::getCPtr(peer.get()), completion.get());
}
void PhoneBookReconnectable::disconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::PhoneBookReconnectable_disconnect>(Level::LevelHandle(),
                                                                 completion.get());
}
void PhoneBookReconnectable::forceDisconnect(Completion callback) {
    const CompletionKind::Arg completion(callback);
    ObexPINVOKE::Invoke<rows::PhoneBookReconnectable_forceDisconnect>(Level::LevelHandle(),
                                                                      completion.get());
}
void PhoneBookReconnectable::retryConnect() {
    ObexPINVOKE::Invoke<rows::PhoneBookReconnectable_retryConnect>(Level::LevelHandle());
}

}  // namespace Brindlewave::Swig::obex
