// The entries of IPhoneBook, PhoneBook, PhoneBookReconnectable and ObexTime. None of the
// phonebook classes has slots: every entry runs the core's own implementation.

#include <charconv>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "CoreThread.h"
#include "ModuleCallbacks.h"
#include "PhoneBookCore.h"
#include "Shim.h"
#include "Text.h"
#include "corepwa/testing.h"

namespace plat::corepwa {

namespace orows = ::corepwa::rows::obex;
using obex::kIPhoneBook;
using obex::kPhoneBook;
using obex::kPhoneBookReconnectable;
using obex::PhoneBookCore;
using obex::PhoneBookObjects;

namespace {

namespace abi = callbacks::abi;

template <class Family>
void* CopyOf(void* callback, std::string_view entry) {
    return callback == nullptr
               ? nullptr
               : callbacks::FunctionCore::NewCopy(callback, callbacks::Classes<Family>::function,
                                                  entry);
}

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

#define PB_SHIM(member) Shim<orows::member, ObexCore>

// The requests of one level (`Cls` the entry prefix, `Level` the class of its handles).
#define PB_REQUESTS(Cls, Level)                                                                    \
    CORE_DEFINE_IN(obex, void, Cls##_ping, (void* self, void* callback)) {                         \
        PB_SHIM(Cls##_ping)([&](auto entry) {                                                      \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->Ping(CopyOf<abi::common::ErrorCodeCallback>(callback, entry));                   \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_setPrefetchHeadersEnabled, (void* self, int32_t enabled)) {   \
        PB_SHIM(Cls##_setPrefetchHeadersEnabled)([&](auto entry) {                                 \
            PhoneBookObjects::Of(self, Level, entry)->SetPrefetchHeaders(enabled != 0);            \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_getHeaders, (void* self, void* callback)) {                   \
        PB_SHIM(Cls##_getHeaders)([&](auto entry) {                                                \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->GetHeaders(CopyOf<abi::contacts_model::ContactEntryVectorCallback>(callback,     \
                                                                                     entry));      \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_getMissedCallHistory, (void* self, void* callback)) {         \
        PB_SHIM(Cls##_getMissedCallHistory)([&](auto entry) {                                      \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->GetHistory(true, CopyOf<abi::contacts_model::CallHistoryRecordVectorCallback>(   \
                                       callback, entry));                                          \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_getCombinedCallHistory, (void* self, void* callback)) {       \
        PB_SHIM(Cls##_getCombinedCallHistory)([&](auto entry) {                                    \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->GetHistory(false, CopyOf<abi::contacts_model::CallHistoryRecordVectorCallback>(  \
                                        callback, entry));                                         \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_getContactByHandle,                                           \
                   (void* self, const char* handle, int32_t priority, int32_t cancelable,          \
                    void* callback)) {                                                             \
        PB_SHIM(Cls##_getContactByHandle)([&](auto entry) {                                        \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->GetContactByHandle(TextOf(handle), priority != 0, cancelable != 0,               \
                                     CopyOf<abi::contacts_model::ContactCallback>(callback, entry)); \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_getContactByNumber,                                           \
                   (void* self, const char* number, int32_t priority, int32_t cancelable,          \
                    void* callback)) {                                                             \
        PB_SHIM(Cls##_getContactByNumber)([&](auto entry) {                                        \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->GetContactsBy(::corepwa::phonebook::SearchBy::Number, TextOf(number),            \
                                priority != 0, cancelable != 0,                                    \
                                CopyOf<abi::contacts_model::ContactVectorCallback>(callback, entry)); \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_getContactByName,                                             \
                   (void* self, const char* name, int32_t priority, int32_t cancelable,            \
                    void* callback)) {                                                             \
        PB_SHIM(Cls##_getContactByName)([&](auto entry) {                                          \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->GetContactsBy(::corepwa::phonebook::SearchBy::Name, TextOf(name), priority != 0, \
                                cancelable != 0,                                                   \
                                CopyOf<abi::contacts_model::ContactVectorCallback>(callback, entry)); \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_cancelPendingActions, (void* self)) {                         \
        PB_SHIM(Cls##_cancelPendingActions)([&](auto entry) {                                      \
            PhoneBookObjects::Of(self, Level, entry)->CancelPendingActions();                      \
        });                                                                                        \
    }

// The connection entries of one level.
#define PB_CONNECTION(Cls, Level)                                                                  \
    CORE_DEFINE_IN(obex, void, Cls##_connect, (void* self, void* peer, void* callback)) {          \
        PB_SHIM(Cls##_connect)([&](auto entry) {                                                   \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->OwnConnect(bluetooth::Peers::OfOptional(peer, bluetooth::kBluetoothPeer, entry), \
                             bluetooth::CopyCompletion(callback, entry));                          \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_disconnect, (void* self, void* callback)) {                   \
        PB_SHIM(Cls##_disconnect)([&](auto entry) {                                                \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->OwnDisconnect(bluetooth::CopyCompletion(callback, entry));                       \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(obex, void, Cls##_forceDisconnect, (void* self, void* callback)) {              \
        PB_SHIM(Cls##_forceDisconnect)([&](auto entry) {                                           \
            PhoneBookObjects::Of(self, Level, entry)                                               \
                ->OwnForceDisconnect(bluetooth::CopyCompletion(callback, entry));                  \
        });                                                                                        \
    }

// ---- IPhoneBook ---------------------------------------------------------------------------
CORE_DEFINE_IN(obex, void, delete_IPhoneBook, (void* self)) {
    PB_SHIM(delete_IPhoneBook)([&](auto entry) { PhoneBookObjects::DeleteHandle(self, kIPhoneBook, entry); });
}
CORE_DEFINE_IN(obex, void*, IPhoneBook_SWIGSmartPtrUpcast, (void* self)) {
    return PB_SHIM(IPhoneBook_SWIGSmartPtrUpcast)([&](auto entry) {
        return PhoneBookObjects::Upcast<bluetooth::ServiceCore>(self, kIPhoneBook,
                                                                bluetooth::kIBluetoothService, entry);
    });
}
PB_REQUESTS(IPhoneBook, kIPhoneBook)

// ---- PhoneBook ----------------------------------------------------------------------------
CORE_DEFINE_IN(obex, void*, new_PhoneBook, ()) {
    return PB_SHIM(new_PhoneBook)([&](auto) {
        auto session = PhoneBookObjects::Make(bluetooth::kIBluetoothServiceObject);
        session->Publish();
        return PhoneBookObjects::NewHandle(std::move(session), kPhoneBook);
    });
}
CORE_DEFINE_IN(obex, void, delete_PhoneBook, (void* self)) {
    PB_SHIM(delete_PhoneBook)([&](auto entry) { PhoneBookObjects::DeleteHandle(self, kPhoneBook, entry); });
}
CORE_DEFINE_IN(obex, void*, PhoneBook_SWIGSmartPtrUpcast, (void* self)) {
    return PB_SHIM(PhoneBook_SWIGSmartPtrUpcast)([&](auto entry) {
        return PhoneBookObjects::Upcast<PhoneBookCore>(self, kPhoneBook, kIPhoneBook, entry);
    });
}
PB_REQUESTS(PhoneBook, kPhoneBook)
PB_CONNECTION(PhoneBook, kPhoneBook)
CORE_DEFINE_IN(obex, void, PhoneBook_setIos, (void* self, int32_t isIos)) {
    PB_SHIM(PhoneBook_setIos)([&](auto entry) {
        PhoneBookObjects::Of(self, kPhoneBook, entry)->SetIos(isIos != 0);
    });
}
CORE_DEFINE_IN(obex, void, PhoneBook_getContacts, (void* self, void* callback)) {
    PB_SHIM(PhoneBook_getContacts)([&](auto entry) {
        PhoneBookObjects::Of(self, kPhoneBook, entry)
            ->GetContacts(CopyOf<abi::contacts_model::ContactVectorCallback>(callback, entry));
    });
}

// ---- PhoneBookReconnectable ---------------------------------------------------------------
CORE_DEFINE_IN(obex, void*, new_PhoneBookReconnectable, (void* retryIntervals)) {
    return PB_SHIM(new_PhoneBookReconnectable)([&](auto entry) {
        std::vector<std::uint32_t> intervals;
        if (retryIntervals != nullptr) {
            intervals = *Expect<UintVectorData>(retryIntervals, kUintVector, entry);
        }
        auto session = PhoneBookObjects::Make(bluetooth::kIBluetoothServiceObject, std::move(intervals));
        session->Publish();
        return PhoneBookObjects::NewHandle(std::move(session), kPhoneBookReconnectable);
    });
}
CORE_DEFINE_IN(obex, void, delete_PhoneBookReconnectable, (void* self)) {
    PB_SHIM(delete_PhoneBookReconnectable)([&](auto entry) {
        PhoneBookObjects::DeleteHandle(self, kPhoneBookReconnectable, entry);
    });
}
CORE_DEFINE_IN(obex, void*, PhoneBookReconnectable_SWIGSmartPtrUpcast, (void* self)) {
    return PB_SHIM(PhoneBookReconnectable_SWIGSmartPtrUpcast)([&](auto entry) {
        return PhoneBookObjects::Upcast<PhoneBookCore>(self, kPhoneBookReconnectable, kPhoneBook, entry);
    });
}
PB_CONNECTION(PhoneBookReconnectable, kPhoneBookReconnectable)
CORE_DEFINE_IN(obex, void, PhoneBookReconnectable_retryConnect, (void* self)) {
    PB_SHIM(PhoneBookReconnectable_retryConnect)([&](auto entry) {
        PhoneBookObjects::Of(self, kPhoneBookReconnectable, entry)->RetryConnect();
    });
}
#undef PB_REQUESTS
#undef PB_CONNECTION

// ---- ObexTime -----------------------------------------------------------------------------
namespace {

constexpr ClassId kObexTime{"ObexTime"};

// "yyyy-MM-ddTHH:mm:ss" and its zoned forms to "yyyyMMddTHHmmss": the separators go, and so
// does a zone suffix ("Z", "+hhmm", "-hhmm", with or without its colon).
std::string CleanObexTime(std::string_view text) {
    if (!text.empty() && text.back() == 'Z') {
        text.remove_suffix(1);
    } else if (const auto t = text.find('T'); t != std::string_view::npos) {
        const auto sign = text.find_first_of("+-", t);
        if (sign != std::string_view::npos) text = text.substr(0, sign);
    }
    std::string clean;
    for (const char c : text) {
        if (c != '-' && c != ':') clean.push_back(c);
    }
    return clean;
}

// The core's date-time values, one per distinct text, kept for the life of the process: the
// handles handed out are never released, so none is made twice.
class InternedTimes {
public:
    static void* Of(const std::string& text) {
        static InternedTimes times;
        std::lock_guard lock(times.mutex_);
        auto [it, added] = times.values_.try_emplace(text);
        if (added) {
            it->second = std::make_unique<std::chrono::sys_seconds>(Parse(CleanObexTime(text)));
        }
        return it->second.get();
    }

private:
    static std::chrono::sys_seconds Parse(const std::string& text) {
        int fields[6] = {};
        const int widths[6] = {4, 2, 2, 2, 2, 2};
        const int offsets[6] = {0, 4, 6, 9, 11, 13};
        if (text.size() != 15 || text[8] != 'T') return {};
        for (int i = 0; i < 6; ++i) {
            const char* first = text.data() + offsets[i];
            if (std::from_chars(first, first + widths[i], fields[i]).ptr != first + widths[i]) return {};
        }
        const std::chrono::year_month_day date{std::chrono::year(fields[0]),
                                               std::chrono::month(static_cast<unsigned>(fields[1])),
                                               std::chrono::day(static_cast<unsigned>(fields[2]))};
        if (!date.ok()) return {};
        return std::chrono::sys_days(date) + std::chrono::hours(fields[3]) +
               std::chrono::minutes(fields[4]) + std::chrono::seconds(fields[5]);
    }

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<std::chrono::sys_seconds>, std::less<>> values_;
};

}  // namespace

CORE_DEFINE_IN(obex, void, delete_ObexTime, (void* self)) {
    PB_SHIM(delete_ObexTime)([&](auto entry) {
        // The core never makes one: anything but null is a misuse the registry reports.
        if (self != nullptr) (void)Registry::Instance().ExpectObject(self, kObexTime, entry);
    });
}
CORE_DEFINE_IN(obex, char*, ObexTime_cleanupObexTimeString, (const char* obexTime)) {
    return PB_SHIM(ObexTime_cleanupObexTimeString)([&](auto) -> char* {
        if (obexTime == nullptr) return nullptr;
        return CallbacksOf(ModuleId::obex).MakeString(CleanObexTime(obexTime));
    });
}
CORE_DEFINE_IN(obex, void*, ObexTime_obexTimeToPosixTime, (const char* obexTime)) {
    return PB_SHIM(ObexTime_obexTimeToPosixTime)([&](auto) -> void* {
        return obexTime == nullptr ? nullptr : InternedTimes::Of(obexTime);
    });
}
CORE_DEFINE_IN(obex, char*, ObexTime_getNowDateTime, (int32_t offset)) {
    return PB_SHIM(ObexTime_getNowDateTime)([&](auto) -> char* {
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) +
                         static_cast<std::time_t>(offset);
        std::tm local{};
        if (localtime_r(&now, &local) == nullptr) return nullptr;
        const int year = local.tm_year + 1900;
        if (year < 1 || year > 9999) return nullptr;
        return CallbacksOf(ModuleId::obex).MakeString(
            fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}", year, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour, local.tm_min, local.tm_sec));
    });
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

void FlushPhoneBookSession(void* serviceHandle) {
    const auto session = std::dynamic_pointer_cast<obex::PhoneBookCore>(
        bluetooth::Services::Of(serviceHandle, bluetooth::kIBluetoothService, "FlushPhoneBookSession"));
    if (!session) {
        throw std::invalid_argument("not a phonebook session");
    }
    session->FlushWorker();
    RunOnCoreThread([] {});
}

}  // namespace plat::corepwa::testing
