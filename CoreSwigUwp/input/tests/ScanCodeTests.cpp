// The scan codes against published tables: the one-byte keys against Linux's key codes (which
// are set 1's make codes for these keys), the 0xE0 keys against set 1's two-byte make codes.

#include <linux/input-event-codes.h>

#include <cstdint>

#include "CoreSwigUwp/input/ScanCodes.h"

namespace Brindlewave::Swig::testing {
namespace {

using input::ScanCodes;

constexpr std::int32_t Code(ScanCodes code) { return static_cast<std::int32_t>(code); }

// One-byte keys: same value as the Linux key of the same name. Pause is the one exception
// (it takes Num Lock's byte); the asterisk keeps the core's spelling.
#define SAME_AS_LINUX(name) static_assert(Code(ScanCodes::WIN_SCAN_##name) == KEY_##name, #name);
SAME_AS_LINUX(RESERVED)
SAME_AS_LINUX(ESC)
SAME_AS_LINUX(1)
SAME_AS_LINUX(2)
SAME_AS_LINUX(3)
SAME_AS_LINUX(4)
SAME_AS_LINUX(5)
SAME_AS_LINUX(6)
SAME_AS_LINUX(7)
SAME_AS_LINUX(8)
SAME_AS_LINUX(9)
SAME_AS_LINUX(0)
SAME_AS_LINUX(MINUS)
SAME_AS_LINUX(EQUAL)
SAME_AS_LINUX(BACKSPACE)
SAME_AS_LINUX(TAB)
SAME_AS_LINUX(Q)
SAME_AS_LINUX(W)
SAME_AS_LINUX(E)
SAME_AS_LINUX(R)
SAME_AS_LINUX(T)
SAME_AS_LINUX(Y)
SAME_AS_LINUX(U)
SAME_AS_LINUX(I)
SAME_AS_LINUX(O)
SAME_AS_LINUX(P)
SAME_AS_LINUX(LEFTBRACE)
SAME_AS_LINUX(RIGHTBRACE)
SAME_AS_LINUX(ENTER)
SAME_AS_LINUX(LEFTCTRL)
SAME_AS_LINUX(A)
SAME_AS_LINUX(S)
SAME_AS_LINUX(D)
SAME_AS_LINUX(F)
SAME_AS_LINUX(G)
SAME_AS_LINUX(H)
SAME_AS_LINUX(J)
SAME_AS_LINUX(K)
SAME_AS_LINUX(L)
SAME_AS_LINUX(SEMICOLON)
SAME_AS_LINUX(APOSTROPHE)
SAME_AS_LINUX(GRAVE)
SAME_AS_LINUX(LEFTSHIFT)
SAME_AS_LINUX(BACKSLASH)
SAME_AS_LINUX(Z)
SAME_AS_LINUX(X)
SAME_AS_LINUX(C)
SAME_AS_LINUX(V)
SAME_AS_LINUX(B)
SAME_AS_LINUX(N)
SAME_AS_LINUX(M)
SAME_AS_LINUX(COMMA)
SAME_AS_LINUX(DOT)
SAME_AS_LINUX(SLASH)
SAME_AS_LINUX(RIGHTSHIFT)
SAME_AS_LINUX(LEFTALT)
SAME_AS_LINUX(SPACE)
SAME_AS_LINUX(CAPSLOCK)
SAME_AS_LINUX(F1)
SAME_AS_LINUX(F2)
SAME_AS_LINUX(F3)
SAME_AS_LINUX(F4)
SAME_AS_LINUX(F5)
SAME_AS_LINUX(F6)
SAME_AS_LINUX(F7)
SAME_AS_LINUX(F8)
SAME_AS_LINUX(F9)
SAME_AS_LINUX(F10)
SAME_AS_LINUX(SCROLLLOCK)
SAME_AS_LINUX(KP7)
SAME_AS_LINUX(KP8)
SAME_AS_LINUX(KP9)
SAME_AS_LINUX(KPMINUS)
SAME_AS_LINUX(KP4)
SAME_AS_LINUX(KP5)
SAME_AS_LINUX(KP6)
SAME_AS_LINUX(KPPLUS)
SAME_AS_LINUX(KP1)
SAME_AS_LINUX(KP2)
SAME_AS_LINUX(KP3)
SAME_AS_LINUX(KP0)
SAME_AS_LINUX(KPDOT)
SAME_AS_LINUX(102ND)
SAME_AS_LINUX(F11)
SAME_AS_LINUX(F12)
#undef SAME_AS_LINUX
static_assert(Code(ScanCodes::WIN_SCAN_KPASTREISK) == KEY_KPASTERISK);
static_assert(Code(ScanCodes::WIN_SCAN_PAUSE) == KEY_NUMLOCK, "Pause takes Num Lock's byte");
static_assert(Code(ScanCodes::WIN_SCAN_PAUSE) != KEY_PAUSE);

// Keys whose set-1 make code is 0xE0 then one byte: 128 plus that byte.
constexpr std::int32_t Extended(std::uint8_t secondByte) { return 128 + secondByte; }
static_assert(Code(ScanCodes::WIN_SCAN_RIGHTCTRL) == Extended(0x1D));
static_assert(Code(ScanCodes::WIN_SCAN_MUTE) == Extended(0x20));
static_assert(Code(ScanCodes::WIN_SCAN_PLAYPAUSE) == Extended(0x22));
static_assert(Code(ScanCodes::WIN_SCAN_VOLUMEDOWN) == Extended(0x2E));
static_assert(Code(ScanCodes::WIN_SCAN_VOLUMEUP) == Extended(0x30));
static_assert(Code(ScanCodes::WIN_SCAN_KPSLASH) == Extended(0x35));
static_assert(Code(ScanCodes::WIN_SCAN_SYSRQ) == Extended(0x37));
static_assert(Code(ScanCodes::WIN_SCAN_RIGHTALT) == Extended(0x38));
static_assert(Code(ScanCodes::WIN_SCAN_HOME) == Extended(0x47));
static_assert(Code(ScanCodes::WIN_SCAN_UP) == Extended(0x48));
static_assert(Code(ScanCodes::WIN_SCAN_PAGEUP) == Extended(0x49));
static_assert(Code(ScanCodes::WIN_SCAN_LEFT) == Extended(0x4B));
static_assert(Code(ScanCodes::WIN_SCAN_RIGHT) == Extended(0x4D));
static_assert(Code(ScanCodes::WIN_SCAN_END) == Extended(0x4F));
static_assert(Code(ScanCodes::WIN_SCAN_DOWN) == Extended(0x50));
static_assert(Code(ScanCodes::WIN_SCAN_PAGEDOWN) == Extended(0x51));
static_assert(Code(ScanCodes::WIN_SCAN_INSERT) == Extended(0x52));
static_assert(Code(ScanCodes::WIN_SCAN_DELETE) == Extended(0x53));
static_assert(Code(ScanCodes::WIN_SCAN_LEFTWIN) == Extended(0x5B));
static_assert(Code(ScanCodes::WIN_SCAN_RIGHTWIN) == Extended(0x5C));
static_assert(Code(ScanCodes::WIN_SCAN_APPS) == Extended(0x5D));
// Num Lock moved up by the same rule, so the two are not swapped.
static_assert(Code(ScanCodes::WIN_SCAN_NUMLOCK) == Extended(KEY_NUMLOCK));

// The platform-dependent codes: one value, three names.
static_assert(ScanCodes::WIN_SCAN_BRINDLEWAVE_CUSTOM1 == ScanCodes::WIN_SCAN_IOS_SEARCH &&
              ScanCodes::WIN_SCAN_IOS_SEARCH == ScanCodes::WIN_SCAN_ANDROID_RECENTS &&
              Code(ScanCodes::WIN_SCAN_ANDROID_RECENTS) == 170);
static_assert(ScanCodes::WIN_SCAN_BRINDLEWAVE_CUSTOM2 == ScanCodes::WIN_SCAN_IOS_EJECT &&
              ScanCodes::WIN_SCAN_IOS_EJECT == ScanCodes::WIN_SCAN_ANDROID_POWER &&
              Code(ScanCodes::WIN_SCAN_ANDROID_POWER) == 175);

}  // namespace
}  // namespace Brindlewave::Swig::testing
