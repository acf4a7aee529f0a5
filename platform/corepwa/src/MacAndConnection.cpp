// CMacAddress and the signal connection handle.

#include <cctype>
#include <mutex>

#include <fmt/format.h>

#include "Objects.h"
#include "Shim.h"

namespace plat::corepwa {
namespace {

constexpr std::uint64_t kMask48 = 0xFFFF'FFFF'FFFFull;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// "AA:BB:CC:DD:EE:FF" or with '-'; anything else is 0.
std::uint64_t ParseMac(std::string_view text) {
    if (text.size() != 17) {
        return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t octet = 0; octet < 6; ++octet) {
        const auto at = octet * 3;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0) {
            return 0;
        }
        if (octet < 5 && text[at + 2] != ':' && text[at + 2] != '-') {
            return 0;
        }
        value = (value << 8) | static_cast<std::uint64_t>(high * 16 + low);
    }
    return value;
}

std::string PrintMac(std::uint64_t value) {
    return fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", (value >> 40) & 0xFF,
                       (value >> 32) & 0xFF, (value >> 24) & 0xFF, (value >> 16) & 0xFF,
                       (value >> 8) & 0xFF, value & 0xFF);
}

void* NewMac(std::uint64_t value) {
    return Adopt(std::make_unique<MacAddress>(MacAddress{value & kMask48}), kCMacAddress);
}

// Slots of the test signal, by connection handle (test control only).
struct TestSlots {
    std::mutex mutex;
    std::map<const void*, std::shared_ptr<SlotState>> slots;
};
TestSlots& Slots() {
    static TestSlots slots;
    return slots;
}

}  // namespace

CORE_DEFINE(void*, new_CMacAddress__SWIG_0, ()) {
    return Shim<rows::new_CMacAddress__SWIG_0>([&](auto) { return NewMac(0); });
}

CORE_DEFINE(void*, new_CMacAddress__SWIG_1, (void* macAddress)) {
    return Shim<rows::new_CMacAddress__SWIG_1>([&](auto entry) {
        return NewMac(
            ExpectArgument<MacAddress>(macAddress, kCMacAddress, entry, "macAddress")->value);
    });
}

CORE_DEFINE(void*, new_CMacAddress__SWIG_2, (const char* strAddress)) {
    return Shim<rows::new_CMacAddress__SWIG_2>(
        [&](auto) { return NewMac(strAddress == nullptr ? 0 : ParseMac(strAddress)); });
}

CORE_DEFINE(void*, new_CMacAddress__SWIG_3, (uint64_t ullAddress)) {
    return Shim<rows::new_CMacAddress__SWIG_3>([&](auto) { return NewMac(ullAddress); });
}

CORE_DEFINE(uint64_t, CMacAddress_getUllAddress, (void* self)) {
    return Shim<rows::CMacAddress_getUllAddress>(
        [&](auto entry) { return Expect<MacAddress>(self, kCMacAddress, entry)->value; });
}

CORE_DEFINE(char*, CMacAddress_getStdStringAddress, (void* self)) {
    return Shim<rows::CMacAddress_getStdStringAddress>([&](auto entry) {
        return CommonCallbacks().MakeString(
            PrintMac(Expect<MacAddress>(self, kCMacAddress, entry)->value));
    });
}

CORE_DEFINE(int32_t, CMacAddress_isEmpty, (void* self)) {
    return Shim<rows::CMacAddress_isEmpty>([&](auto entry) {
        return Control::Instance().FromBool(Expect<MacAddress>(self, kCMacAddress, entry)->value ==
                                            0);
    });
}

CORE_DEFINE(void, delete_CMacAddress, (void* self)) {
    Shim<rows::delete_CMacAddress>([&](auto entry) {
        if (self == nullptr || !Registry::Instance().ExpectObject(self, kCMacAddress, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(self, kCMacAddress);
        delete static_cast<MacAddress*>(self);
    });
}

CORE_DEFINE(void*, new_connection, ()) {
    return Shim<rows::new_connection>(
        [&](auto) { return Adopt(std::make_unique<Connection>(), kConnection); });
}

CORE_DEFINE(void, connection_disconnect, (void* self)) {
    Shim<rows::connection_disconnect>([&](auto entry) {
        if (auto slot = Expect<Connection>(self, kConnection, entry)->slot.lock()) {
            slot->Disconnect();
        }
    });
}

CORE_DEFINE(int32_t, connection_connected, (void* self)) {
    return Shim<rows::connection_connected>([&](auto entry) {
        auto slot = Expect<Connection>(self, kConnection, entry)->slot.lock();
        return Control::Instance().FromBool(slot && slot->connected.load());
    });
}

CORE_DEFINE(int32_t, connection_blocked, (void* self)) {
    return Shim<rows::connection_blocked>([&](auto entry) {
        auto slot = Expect<Connection>(self, kConnection, entry)->slot.lock();
        return Control::Instance().FromBool(slot && slot->blocked.load());
    });
}

// Releases the handle only: the slot stays connected.
CORE_DEFINE(void, delete_connection, (void* self)) {
    Shim<rows::delete_connection>([&](auto entry) {
        if (self == nullptr || !Registry::Instance().ExpectObject(self, kConnection, entry)) {
            return;
        }
        Registry::Instance().RemoveObject(self, kConnection);
        delete static_cast<Connection*>(self);
    });
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

void* ConnectTestSlot(bool blocked) {
    auto slot = std::make_shared<SlotState>();
    slot->blocked.store(blocked);
    auto* handle = Adopt(std::make_unique<Connection>(Connection{slot}), kConnection);
    std::lock_guard lock(Slots().mutex);
    Slots().slots[handle] = std::move(slot);
    return handle;
}

bool TestSlotConnected(const void* connection) {
    std::lock_guard lock(Slots().mutex);
    auto it = Slots().slots.find(connection);
    return it != Slots().slots.end() && it->second->connected.load();
}

}  // namespace plat::corepwa::testing
