#include "PhoneBookCore.h"

#include <future>
#include <utility>

#include "Answer.h"
#include "PbapPhonebookClient.h"
#include "Text.h"
#include "contacts_model/ContactsModelObjects.h"

namespace corepwa::phonebook {

namespace {
std::mutex& FactoryMutex() {
    static std::mutex mutex;
    return mutex;
}
PhonebookClientFactory& Factory() {
    static PhonebookClientFactory factory;
    return factory;
}
}  // namespace

void RegisterPhonebookClientFactory(PhonebookClientFactory factory) {
    std::lock_guard lock(FactoryMutex());
    Factory() = std::move(factory);
}

}  // namespace corepwa::phonebook

namespace plat::corepwa::obex {

namespace {

namespace abi = callbacks::abi;
namespace cm = contacts_model;
namespace pb = ::corepwa::phonebook;
using ContactFamily = abi::contacts_model::ContactCallback;
using ContactsFamily = abi::contacts_model::ContactVectorCallback;
using HeadersFamily = abi::contacts_model::ContactEntryVectorCallback;
using HistoryFamily = abi::contacts_model::CallHistoryRecordVectorCallback;

constexpr std::int32_t kConnectionFailure = 20002;
constexpr std::int32_t kCancelled = bluetooth::kLinkLost;  // ConnectionAborted

cm::fields::Map NumbersOf(const std::vector<std::pair<std::string, std::string>>& numbers) {
    cm::fields::Map map;
    for (const auto& [key, number] : numbers) map.emplace(key, ToUtf16(number));
    return map;
}

std::shared_ptr<cm::ContactCore> ContactOf(const pb::ContactRecord& record) {
    cm::ContactFields fields;
    fields.name = ToUtf16(record.name);
    fields.numbers = NumbersOf(record.numbers);
    fields.imageData = record.imageData;
    fields.imageType = record.imageType;
    fields.imageUrl = ToUtf16(record.imageUrl);
    fields.org = ToUtf16(record.org);
    fields.mainNumber = record.mainNumber;
    fields.handle = record.handle;
    fields.version = record.version;
    return cm::MakeContact(std::move(fields));
}

std::shared_ptr<cm::ContactEntryCore> EntryOf(const pb::EntryRecord& record) {
    cm::ContactEntryFields fields;
    fields.handle = record.handle;
    fields.name = ToUtf16(record.name);
    fields.version = record.version;
    return cm::MakeShared(fields, cm::kContactEntryObject);
}

std::shared_ptr<cm::CallHistoryRecordCore> CallOf(const pb::CallRecord& record) {
    cm::CallHistoryRecordFields fields;
    fields.name = ToUtf16(record.name);
    fields.numbers = NumbersOf(record.numbers);
    fields.type = record.type;
    fields.timestamp = cm::TimestampFields{record.sec,   record.min,   record.hour,
                                           record.day,   record.month, record.year};
    return cm::MakeShared(fields, cm::kCallHistoryRecordObject);
}

void AnswerContact(void* completion, std::int32_t code, std::shared_ptr<cm::ContactCore> contact) {
    Answer<ContactFamily>(completion, code, [contact = std::move(contact)](auto invoke) {
        void* handle = SharedObjects<cm::ContactCore>::NewHandle(contact, cm::kContact);
        invoke(handle);
        SharedObjects<cm::ContactCore>::DeleteHandle(handle, cm::kContact, kAnswerEntry);
    });
}

void AnswerContacts(void* completion, std::int32_t code, cm::ContactVectorData contacts) {
    Answer<ContactsFamily>(completion, code, [contacts = std::move(contacts)](auto invoke) {
        void* vector = cm::NewContactVector(contacts);
        invoke(vector);
        cm::DeleteContactVector(vector);
    });
}

void AnswerHeaders(void* completion, std::int32_t code, cm::ContactEntryVectorData entries) {
    Answer<HeadersFamily>(completion, code, [entries = std::move(entries)](auto invoke) {
        void* vector = cm::NewContactEntryVector(entries);
        invoke(vector);
        cm::DeleteContactEntryVector(vector);
    });
}

void AnswerHistory(void* completion, std::int32_t code, cm::CallHistoryRecordVectorData calls,
                   std::int32_t count) {
    Answer<HistoryFamily>(completion, code, [calls = std::move(calls), count](auto invoke) {
        void* vector = cm::NewCallHistoryRecordVector(calls);
        invoke(vector, count);
        cm::DeleteCallHistoryRecordVector(vector);
    });
}

cm::ContactEntryVectorData EntriesOf(const std::vector<pb::EntryRecord>& records) {
    cm::ContactEntryVectorData entries;
    for (const auto& record : records) entries.push_back(EntryOf(record));
    return entries;
}

}  // namespace

PhoneBookCore::PhoneBookCore(std::vector<std::uint32_t> retryIntervals)
    : ReconnectingService(std::move(retryIntervals)) {}

std::int32_t PhoneBookCore::OpenLink(const bluetooth::PeerCore& peer) {
    pb::PhonebookClientFactory factory;
    {
        std::lock_guard lock(pb::FactoryMutex());
        factory = pb::Factory();
    }
    // Tests register a client of their own; the session speaks PBAP to the phone otherwise.
    auto client = factory ? factory() : NewPbapPhonebookClient();
    if (!client) {
        return kConnectionFailure;
    }
    auto* address = const_cast<bluetooth::PeerCore&>(peer).Address();
    std::weak_ptr<PhoneBookCore> weak = Self();
    const auto code = client->Connect(address == nullptr ? 0 : address->value, [weak] {
        if (const auto self = weak.lock()) {
            self->PostWork([self] { self->PhoneDropped(); });
        }
    });
    if (code == 0) {
        client_ = std::move(client);
    }
    return code;
}

void PhoneBookCore::CloseLink() {
    if (const auto client = std::exchange(client_, nullptr)) {
        client->Disconnect();
    }
    std::lock_guard lock(mutex_);
    prefetched_.reset();
}

void PhoneBookCore::LinkOpened() {
    bool prefetch = false;
    {
        std::lock_guard lock(mutex_);
        prefetch = prefetch_;
    }
    if (!prefetch || !client_) {
        return;
    }
    auto listing = client_->PullListing(std::nullopt);
    if (listing.code == 0) {
        std::lock_guard lock(mutex_);
        prefetched_ = std::move(listing.value);
    }
}

// On the worker: what waited answers first, then the program hears of the loss.
void PhoneBookCore::PhoneDropped() {
    std::deque<std::shared_ptr<Pending>> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting = std::exchange(queue_, {});
    }
    for (const auto& request : waiting) request->fail(bluetooth::kLinkLost);
    LostLink();
}

void PhoneBookCore::Enqueue(std::shared_ptr<Pending> request, bool priority) {
    if (CurrentState() != State::Connected) {
        request->fail(bluetooth::kNotConnected);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (priority) {
            queue_.push_front(std::move(request));
        } else {
            queue_.push_back(std::move(request));
        }
    }
    PostWork([self = Self()] { self->RunNext(); });
}

// One run per request queued; a run finds the queue's front, which a priority request or a
// cancellation may have changed since.
void PhoneBookCore::RunNext() {
    std::shared_ptr<Pending> request;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            return;
        }
        request = queue_.front();
        queue_.pop_front();
        inFlight_ = request;
    }
    std::function<void()> answer;
    if (client_ && CurrentState() == State::Connected) {
        answer = request->run(*client_);
    } else {
        answer = [request] { request->fail(bluetooth::kLinkLost); };
    }
    bool cancelled = false;
    {
        std::lock_guard lock(mutex_);
        cancelled = request->cancelled;
        inFlight_.reset();
    }
    if (cancelled) {
        request->fail(kCancelled);
    } else {
        answer();
    }
}

void PhoneBookCore::CancelPendingActions() {
    std::vector<std::shared_ptr<Pending>> cancelled;
    {
        std::lock_guard lock(mutex_);
        std::deque<std::shared_ptr<Pending>> kept;
        for (auto& request : queue_) {
            if (request->cancelable) {
                cancelled.push_back(request);
            } else {
                kept.push_back(request);
            }
        }
        queue_ = std::move(kept);
        if (inFlight_ && inFlight_->cancelable) {
            inFlight_->cancelled = true;
        }
    }
    for (const auto& request : cancelled) request->fail(kCancelled);
}

void PhoneBookCore::Ping(void* completion) {
    auto request = std::make_shared<Pending>();
    request->run = [completion](Client& client) -> std::function<void()> {
        const auto code = client.Ping();
        return [completion, code] { bluetooth::AnswerFromCoreThread(completion, code); };
    };
    request->fail = [completion](std::int32_t code) { bluetooth::AnswerFromCoreThread(completion, code); };
    Enqueue(std::move(request), false);
}

void PhoneBookCore::GetHeaders(void* completion) {
    auto request = std::make_shared<Pending>();
    std::weak_ptr<PhoneBookCore> weak = Self();
    request->run = [completion, weak](Client& client) -> std::function<void()> {
        std::optional<std::vector<pb::EntryRecord>> copy;
        if (const auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            copy = self->prefetched_;
        }
        auto listing = copy ? pb::Result<std::vector<pb::EntryRecord>>{0, std::move(*copy)}
                            : client.PullListing(std::nullopt);
        return [completion, code = listing.code, entries = EntriesOf(listing.value)] {
            AnswerHeaders(completion, code, entries);
        };
    };
    request->fail = [completion](std::int32_t code) { AnswerHeaders(completion, code, {}); };
    Enqueue(std::move(request), false);
}

void PhoneBookCore::GetHistory(bool missed, void* completion) {
    auto request = std::make_shared<Pending>();
    request->run = [completion, missed](Client& client) -> std::function<void()> {
        auto history = client.PullHistory(missed);
        cm::CallHistoryRecordVectorData calls;
        for (const auto& record : history.value.first) calls.push_back(CallOf(record));
        return [completion, code = history.code, calls = std::move(calls), count = history.value.second] {
            AnswerHistory(completion, code, calls, count);
        };
    };
    request->fail = [completion](std::int32_t code) { AnswerHistory(completion, code, {}, 0); };
    Enqueue(std::move(request), false);
}

void PhoneBookCore::GetContactByHandle(std::string handle, bool priority, bool cancelable,
                                       void* completion) {
    auto request = std::make_shared<Pending>();
    request->cancelable = cancelable;
    request->run = [completion, handle = std::move(handle)](Client& client) -> std::function<void()> {
        auto card = client.PullEntry(handle);
        auto contact = card.code == 0 ? ContactOf(card.value) : nullptr;
        return [completion, code = card.code, contact = std::move(contact)] {
            AnswerContact(completion, code, contact);
        };
    };
    request->fail = [completion](std::int32_t code) { AnswerContact(completion, code, nullptr); };
    Enqueue(std::move(request), priority);
}

void PhoneBookCore::GetContactsBy(pb::SearchBy by, std::string value, bool priority,
                                  bool cancelable, void* completion) {
    auto request = std::make_shared<Pending>();
    request->cancelable = cancelable;
    request->run = [completion, by, value = std::move(value)](Client& client) -> std::function<void()> {
        auto listing = client.PullListing(std::make_pair(by, value));
        cm::ContactVectorData contacts;
        auto code = listing.code;
        for (const auto& entry : listing.value) {
            if (code != 0) break;
            auto card = client.PullEntry(entry.handle);
            code = card.code;
            if (code == 0) contacts.push_back(ContactOf(card.value));
        }
        if (code != 0) contacts.clear();
        return [completion, code, contacts = std::move(contacts)] {
            AnswerContacts(completion, code, contacts);
        };
    };
    request->fail = [completion](std::int32_t code) { AnswerContacts(completion, code, {}); };
    Enqueue(std::move(request), priority);
}

void PhoneBookCore::GetContacts(void* completion) {
    auto request = std::make_shared<Pending>();
    request->run = [completion](Client& client) -> std::function<void()> {
        auto phonebook = client.PullPhonebook();
        cm::ContactVectorData contacts;
        for (const auto& record : phonebook.value) contacts.push_back(ContactOf(record));
        return [completion, code = phonebook.code, contacts = std::move(contacts)] {
            AnswerContacts(completion, code, contacts);
        };
    };
    request->fail = [completion](std::int32_t code) { AnswerContacts(completion, code, {}); };
    Enqueue(std::move(request), false);
}

void PhoneBookCore::SetPrefetchHeaders(bool enabled) {
    std::lock_guard lock(mutex_);
    prefetch_ = enabled;
    if (!enabled) prefetched_.reset();
}

void PhoneBookCore::SetIos(bool isIos) {
    std::lock_guard lock(mutex_);
    ios_ = isIos;
}

bool PhoneBookCore::IsIos() const {
    std::lock_guard lock(mutex_);
    return ios_;
}

void PhoneBookCore::FlushWorker() {
    std::promise<void> done;
    PostWork([&done] { done.set_value(); });
    done.get_future().wait();
}

}  // namespace plat::corepwa::obex
