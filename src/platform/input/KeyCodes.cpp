#include "platform/input/KeyCodes.h"

#include <array>

namespace qkal::platform {
namespace {

struct Entry {
  uint16_t linuxKey;
  uint16_t scanCode;
  ScanPrefix prefix;
  uint16_t virtualKey;
  bool releaseOnly;
};

constexpr ScanPrefix N = ScanPrefix::None;
constexpr ScanPrefix E0 = ScanPrefix::E0;
constexpr ScanPrefix E1 = ScanPrefix::E1;

// The keys whose code is not simply their Linux number (KEY_ESC 1 to KEY_KPDOT 83 and
// KEY_102ND, F11, F12 are: the kernel numbered them after the set-1 codes).
constexpr Entry kEntries[] = {
    {85, 0x29, N, 0, false},       // KEY_ZENKAKUHANKAKU (the grave key of a Japanese keyboard)
    {89, 0x73, N, 0xE2, false},    // KEY_RO
    {90, 0x78, N, 0, false},       // KEY_KATAKANA
    {91, 0x77, N, 0, false},       // KEY_HIRAGANA
    {92, 0x79, N, 0x1C, false},    // KEY_HENKAN (conversion)
    {93, 0x70, N, 0xF2, false},    // KEY_KATAKANAHIRAGANA
    {94, 0x7B, N, 0x1D, false},    // KEY_MUHENKAN (non-conversion)
    {95, 0x5C, N, 0, false},       // KEY_KPJPCOMMA
    {96, 0x1C, E0, 0, false},      // KEY_KPENTER
    {97, 0x1D, E0, 0, false},      // KEY_RIGHTCTRL
    {98, 0x35, E0, 0, false},      // KEY_KPSLASH
    {99, 0x37, E0, 0, false},      // KEY_SYSRQ (Print Screen)
    {100, 0x38, E0, 0, false},     // KEY_RIGHTALT
    {102, 0x47, E0, 0, false},     // KEY_HOME
    {103, 0x48, E0, 0, false},     // KEY_UP
    {104, 0x49, E0, 0, false},     // KEY_PAGEUP
    {105, 0x4B, E0, 0, false},     // KEY_LEFT
    {106, 0x4D, E0, 0, false},     // KEY_RIGHT
    {107, 0x4F, E0, 0, false},     // KEY_END
    {108, 0x50, E0, 0, false},     // KEY_DOWN
    {109, 0x51, E0, 0, false},     // KEY_PAGEDOWN
    {110, 0x52, E0, 0, false},     // KEY_INSERT
    {111, 0x53, E0, 0, false},     // KEY_DELETE
    {113, 0x20, E0, 0, false},     // KEY_MUTE
    {114, 0x2E, E0, 0, false},     // KEY_VOLUMEDOWN
    {115, 0x30, E0, 0, false},     // KEY_VOLUMEUP
    {116, 0x5E, E0, 0, false},     // KEY_POWER
    {117, 0x59, N, 0, false},      // KEY_KPEQUAL
    {119, 0x1D, E1, 0x13, false},  // KEY_PAUSE: E1 1D 45
    {121, 0x7E, N, 0, false},      // KEY_KPCOMMA
    {122, 0x72, N, 0, true},       // KEY_HANGEUL
    {123, 0x71, N, 0, true},       // KEY_HANJA
    {124, 0x7D, N, 0xDC, false},   // KEY_YEN
    {125, 0x5B, E0, 0, false},     // KEY_LEFTMETA
    {126, 0x5C, E0, 0, false},     // KEY_RIGHTMETA
    {127, 0x5D, E0, 0, false},     // KEY_COMPOSE (the menu key)
    {128, 0x68, E0, 0, false},     // KEY_STOP (browser stop)
    {140, 0x21, E0, 0, false},     // KEY_CALC
    {142, 0x5F, E0, 0, false},     // KEY_SLEEP
    {143, 0x63, E0, 0, false},     // KEY_WAKEUP
    {155, 0x6C, E0, 0, false},     // KEY_MAIL
    {156, 0x66, E0, 0, false},     // KEY_BOOKMARKS
    {157, 0x6B, E0, 0, false},     // KEY_COMPUTER
    {158, 0x6A, E0, 0, false},     // KEY_BACK (browser back)
    {159, 0x69, E0, 0, false},     // KEY_FORWARD
    {163, 0x19, E0, 0, false},     // KEY_NEXTSONG
    {164, 0x22, E0, 0, false},     // KEY_PLAYPAUSE
    {165, 0x10, E0, 0, false},     // KEY_PREVIOUSSONG
    {166, 0x24, E0, 0, false},     // KEY_STOPCD
    {172, 0x32, E0, 0, false},     // KEY_HOMEPAGE
    {173, 0x67, E0, 0, false},     // KEY_REFRESH
    {183, 0x64, N, 0, false},      // KEY_F13 .. KEY_F23
    {184, 0x65, N, 0, false},     {185, 0x66, N, 0, false}, {186, 0x67, N, 0, false}, {187, 0x68, N, 0, false},
    {188, 0x69, N, 0, false},     {189, 0x6A, N, 0, false}, {190, 0x6B, N, 0, false}, {191, 0x6C, N, 0, false},
    {192, 0x6D, N, 0, false},     {193, 0x6E, N, 0, false}, {194, 0x76, N, 0, false},  // KEY_F24
    {217, 0x65, E0, 0, false},                                                         // KEY_SEARCH
    {226, 0x6D, E0, 0, false},                                                         // KEY_MEDIA
};

constexpr bool SameAsLinuxNumber(uint16_t key) { return (key >= 1 && key <= 83) || (key >= 86 && key <= 88); }

}  // namespace

std::optional<LinuxKeyScanCode> scanCodeFromLinuxKey(uint16_t linuxKey) {
  if (SameAsLinuxNumber(linuxKey)) return LinuxKeyScanCode{linuxKey, N, 0, false};
  for (const auto& e : kEntries)
    if (e.linuxKey == linuxKey) return LinuxKeyScanCode{e.scanCode, e.prefix, e.virtualKey, e.releaseOnly};
  return std::nullopt;
}

std::optional<InputEvent> keyEventFromLinuxKey(uint16_t linuxKey, bool down) {
  const auto code = scanCodeFromLinuxKey(linuxKey);
  if (!code || (down && code->releaseOnly)) return std::nullopt;
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.scanCode = code->scanCode;
  e.prefix = code->prefix;
  e.virtualKey = code->virtualKey;
  e.linuxKey = linuxKey;
  e.down = down;
  return e;
}

}  // namespace qkal::platform
