#pragma once

// Gives script the phone's contacts over the core's phonebook-access session: connects it to
// the paired phone, lists the phonebook's headers and contacts, looks contacts up by handle,
// number or name, and reports the connection state. Lookups, prefetching and cancellation are
// the session's; this object converts its models (SwigToWA) and delivers the state on
// script's thread, as the message object does (ObexSmsServiceWrapper.h).
//
// Threads: as the message object. `Dispose` may come from any thread; a link loss reported
// after it raises nothing and calls nothing.
//
// Results: Connect answers 0 at once, the outcome arrives as ConnectionStateChanged.
// Disconnect, ForceDisconnect and ping answer the core's value and never fail on it; listings
// and lookups fail with plat::Exception "error :<value>".

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/CommonComponent/ISubscribable.h"
#include "CoreSwigUwp/obex/PhoneBook.h"
#include "LinkdeckBtPwa/IConnectableService.h"
#include "LinkdeckBtPwa/WebObjects/Obex/model/ContactUwp.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/Clock.h"
#include "plat/Event.h"
#include "plat/IDisposable.h"
#include "plat/SyncContext.h"
#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::Obex {

class ObexPhonebookServiceWrapper final : public IConnectableService,
                                          public CommonComponent::Subscribable,
                                          public plat::IDisposable,
                                          public std::enable_shared_from_this<ObexPhonebookServiceWrapper> {
public:
    using Contact = std::shared_ptr<model::phonebook::ContactUwp>;
    using Contacts = std::vector<Contact>;
    using Entries = std::vector<std::shared_ptr<model::phonebook::ContactEntryUwp>>;

    // The core session in iPhone mode with header prefetching off. The link-loss signal is
    // subscribed by Create, once a shared pointer owns the object.
    ObexPhonebookServiceWrapper();
    // `clock` times the report of an unusable peer id.
    explicit ObexPhonebookServiceWrapper(std::shared_ptr<plat::IClock> clock);
    ~ObexPhonebookServiceWrapper() override;
    ObexPhonebookServiceWrapper(const ObexPhonebookServiceWrapper&) = delete;
    ObexPhonebookServiceWrapper& operator=(const ObexPhonebookServiceWrapper&) = delete;

    [[nodiscard]] static std::shared_ptr<ObexPhonebookServiceWrapper> Create();
    [[nodiscard]] static std::shared_ptr<ObexPhonebookServiceWrapper> Create(plat::ioc::Resolver& resolver);
    [[nodiscard]] static std::shared_ptr<ObexPhonebookServiceWrapper> Create(std::shared_ptr<plat::IClock> clock);

    [[nodiscard]] plat::Event<common::ProfileConnState>& ConnectionStateChanged() override {
        return _connectionStateChanged;
    }
    [[nodiscard]] plat::Task<std::int32_t> SetOs(bool isIos) override;
    [[nodiscard]] plat::Task<std::int32_t> Connect(std::string btPeerId) override;
    [[nodiscard]] plat::Task<std::int32_t> Disconnect() override;
    [[nodiscard]] plat::Task<std::int32_t> ForceDisconnect() override;

    [[nodiscard]] plat::Task<std::int32_t> ping();
    void setPrefetchHeadersEnabled(bool enabled);
    [[nodiscard]] plat::Task<Contacts> getContacts();
    [[nodiscard]] plat::Task<Entries> getHeaders();
    // A success without a contact gives an empty contact.
    [[nodiscard]] plat::Task<Contact> getContactByHandle(std::string handle, bool priority, bool cancelable);
    [[nodiscard]] plat::Task<Contacts> getContactByNumber(std::string number, bool priority, bool cancelable);
    [[nodiscard]] plat::Task<Contacts> getContactByName(std::string name, bool priority, bool cancelable);
    void cancelPendingActions();

    // Stops link-loss reporting only: the session stays as it is and every member still works.
    void Dispose() override;

    // The core session's handle, for the core's test controls.
    [[nodiscard]] void* ServiceHandle() const noexcept { return _service->CPtr(); }

private:
    using PhoneBook = Brindlewave::Swig::obex::PhoneBook;

    // A lookup of the session's that answers with contacts.
    using Lookup = void (PhoneBook::*)(Brindlewave::Swig::Text, bool, bool, PhoneBook::ContactsCompletion);

    void Subscribe();
    [[nodiscard]] plat::Task<Contacts> LookUp(Lookup lookup, std::string value, bool priority, bool cancelable);
    template <typename Work>
    void PostToScript(Work&& work, const char* what) const;
    void OnConnectAnswer(std::int32_t value);
    [[nodiscard]] static plat::Task<void> DisconnectThenReport(std::weak_ptr<ObexPhonebookServiceWrapper> weak);

    const std::shared_ptr<plat::IClock> _clock;
    const std::shared_ptr<PhoneBook> _service;
    plat::AtomicSharedPtr<plat::SyncContext> _syncContext;
    std::atomic<bool> _disposed{false};
    plat::Event<common::ProfileConnState> _connectionStateChanged;
};

}  // namespace LinkdeckBtPwa::Obex
