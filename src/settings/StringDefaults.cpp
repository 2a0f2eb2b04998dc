// The English defaults of every string family and the description of each family's keys.
#include <array>

#include "settings/Strings.h"

namespace qkal::settings {
namespace {

constexpr std::u16string_view kType[] = {
    u"Default",                // 0
    u"No function",            // 1
    u"HID Key1",               // 2
    u"HID Key2",               // 3
    u"Mouse ",                 // 4
    u"Keyboard ",              // 5
    u"Mutimedia",              // 6
    u"保留",                   // 7
    u"Macro ",                 // 8
    u"Macro(R) ",              // 9
    u"Macro(F) ",              // 10
    u"保留",                   // 11
    u"DPI+",                   // 12
    u"DPI-",                   // 13
    u"DPI loop",               // 14
    u"DPI firekey",            // 15
    u"DPI hotkey",             // 16
    u"Profile switch",         // 17
    u"Adjust lift",            // 18
    u"LED on/off",             // 19
    u"Angle snapping ON/OFF",  // 20
    u"Adjust DPI",             // 21
    u"Adjust Button",          // 22
    u"Profile/DPI switch",     // 23
    u"Scroll hotkey",          // 24
    u"Scroll hotkey",          // 25
    u"Alternate",              // 26
    u"Fire button",            // 27
    u"",                       // 28
    u"",                       // 29
    u"Lock X-axis",            // 30
    u"Lock Y-axis",            // 31
    u"",                       // 32
    u"",                       // 33
    u"",                       // 34
    u"",                       // 35
    u"",                       // 36
    u"",                       // 37
    u"",                       // 38
    u"",                       // 39
};
constexpr std::u16string_view kTitle[] = {
    u"Button Settings",  // 0
    u"Macro Editor",     // 1
    u"Macro Edit",       // 2
    u"Macro List",       // 3
    u"Record Settings",  // 4
    u"Mouse button",     // 5
    u"Scroll",           // 6
    u"DPI",              // 7
    u"Keyboard",         // 8
    u"Macro",            // 9
    u"Volume",           // 10
    u"Media",            // 11
    u"Other",            // 12
    u"Profile",          // 13
    u"Other Settings",   // 14
    u"",                 // 15
    u"",                 // 16
    u"",                 // 17
    u"",                 // 18
    u"",                 // 19
};
constexpr std::u16string_view kBtOrder[] = {
    u"Left click",   // 0
    u"Right click",  // 1
    u"Wheel click",  // 2
    u"Side1",        // 3
    u"Side2",        // 4
    u"G1",           // 5
    u"G2",           // 6
    u"G3",           // 7
    u"Tilt left",    // 8
    u"Tilt right",   // 9
    u"Scroll up",    // 10
    u"Scroll down",  // 11
    u"Gaming",       // 12
    u"",             // 13
    u"",             // 14
    u"",             // 15
};
constexpr std::u16string_view kBtLabel[] = {
    u"Left click",   // 0
    u"Right click",  // 1
    u"Wheel click",  // 2
    u"Tilt left",    // 3
    u"Tilt right",   // 4
    u"Scroll up",    // 5
    u"Scroll down",  // 6
    u"Gaming",       // 7
    u"",             // 8
    u"",             // 9
    u"",             // 10
    u"",             // 11
    u"",             // 12
    u"",             // 13
    u"",             // 14
    u"",             // 15
};
constexpr std::u16string_view kUpgrade[] = {
    u"New firmware available, need to upgrade now.\r\nCAUTION!! Don't plugin more than one mouse.",  // 0
    u"New firmware available, need to upgrade now.\r\nPress OK to upgrade.",                         // 1
    u"Upgrading... Please wait and don't remove the mouse.",                                         // 2
    u"Upgrade finish.",                                                                              // 3
    u"Upgrade Firmware",                                                                             // 4
    u"New firmware available, need to upgrade now.\r\nPress OK to upgrade.",                         // 5
    u"New firmware available, need to upgrade now.\r\nCAUTION!! Don't plugin more than one mouse.",  // 6
    u"Upgrading... Please wait and don't remove the mouse.",                                         // 7
    u"Upgrade error.",                                                                               // 8
    u"Support",                                                                                      // 9
    u"Close",                                                                                        // 10
};
constexpr std::u16string_view kClickDelay[] = {
    u"Delay",  // 0
};
constexpr std::u16string_view kAdjustDpi[] = {
    u"Scroll to change DPI",  // 0
};
constexpr std::u16string_view kCapInput[] = {
    u"Enter name",                    // 0
    u"Enter profile name",            // 1
    u"Enter macro name",              // 2
    u"Edit macro",                    // 3
    u"New macro - enter macro name",  // 4
};
constexpr std::u16string_view kMacro[] = {
    u"Execute one time",                                  // 0
    u"Loop mode",                                         // 1
    u"Firekey mode",                                      // 2
    u"Press & hold Keyboard  %s",                         // 3
    u"Release Keyboard  %s",                              // 4
    u"Wait %d ms",                                        // 5
    u"Jump to address %d",                                // 6
    u"Set ACC=ACC-1, if ACC!=0 then jump to address %d",  // 7
    u"Set ACC=%d",                                        // 8
    u"Release Consumer-key",                              // 9
    u"Press & hold Consumer-key  %s",                     // 10
    u"Mouse Movement (%d , %d)",                          // 11
    u"Wheel Scrolling  %d count(unit)",                   // 12
    u"Press & hold mouse button %s",                      // 13
    u"Release mouse button %s",                           // 14
    u"System command",                                    // 15
    u"Mouse Move to (%d , %d)",                           // 16
};
constexpr std::u16string_view kMacroBt[] = {
    u"Left",    // 0
    u"Right",   // 1
    u"Middle",  // 2
    u"B4",      // 3
    u"B5",      // 4
};
constexpr std::u16string_view kMouse[] = {
    u"Left click",   // 0
    u"Right click",  // 1
    u"Wheel click",  // 2
    u"Backward",     // 3
    u"Forward",      // 4
    u"Tilt left",    // 5
    u"Tilt right",   // 6
    u"Scroll up",    // 7
    u"Scroll down",  // 8
};
constexpr std::u16string_view kButton[] = {
    u"Button settings",                  // 0
    u"DPI settings",                     // 1
    u"Other",                            // 2
    u"Reset",                            // 3
    u"Backup",                           // 4
    u"Restore",                          // 5
    u"Select",                           // 6
    u"OK",                               // 7
    u"Cancel",                           // 8
    u"Default",                          // 9
    u"Set",                              // 10
    u"Hide",                             // 11
    u"Import",                           // 12
    u"Export",                           // 13
    u"Name",                             // 14
    u"One time mode",                    // 15
    u"Loop mode",                        // 16
    u"Firekey mode",                     // 17
    u"Record",                           // 18
    u"Stop",                             // 19
    u"Clear",                            // 20
    u"Record intervals",                 // 21
    u"X-Y independent",                  // 22
    u"Angle snapping",                   // 23
    u"Report rate",                      // 24
    u"Delete",                           // 25
    u"Enable DPI / profile OSD",         // 26
    u"Load",                             // 27
    u"Record click positions",           // 28
    u"Record cursor track",              // 29
    u"%dms",                             // 30
    u"Press && hold to get position",    // 31
    u"Function list",                    // 32
    u"Macro edit",                       // 33
    u"Disable mouse acceleration (OS)",  // 34
    u"Load",                             // 35
    u"Save",                             // 36
    u"New",                              // 37
    u"Macro type",                       // 38
    u"New folder",                       // 39
};
constexpr std::u16string_view kButtonTip[] = {
    u"",                          // 0
    u"",                          // 1
    u"",                          // 2
    u"",                          // 3
    u"",                          // 4
    u"",                          // 5
    u"",                          // 6
    u"",                          // 7
    u"",                          // 8
    u"",                          // 9
    u"",                          // 10
    u"",                          // 11
    u"",                          // 12
    u"",                          // 13
    u"Click here to enter name",  // 14
    u"",                          // 15
    u"",                          // 16
    u"",                          // 17
    u"",                          // 18
    u"",                          // 19
    u"",                          // 20
    u"",                          // 21
    u"",                          // 22
    u"",                          // 23
    u"Hz",                        // 24
    u"Delete macro",              // 25
    u"",                          // 26
    u"",                          // 27
    u"",                          // 28
    u"",                          // 29
    u"",                          // 30
    u"",                          // 31
    u"",                          // 32
    u"",                          // 33
    u"",                          // 34
    u"Load macro",                // 35
    u"Save macro",                // 36
    u"New macro",                 // 37
    u"",                          // 38
    u"New folder",                // 39
};
constexpr std::u16string_view kMsg[] = {
    u"Function list",                                                                  // 0
    u"Macro list",                                                                     // 1
    u"Save to macro list",                                                             // 2
    u"Insert keyboard / mouse or scroll instruction",                                  // 3
    u"Insert mouse move",                                                              // 4
    u"Insert delay instruction",                                                       // 5
    u"",                                                                               // 6
    u"",                                                                               // 7
    u"Quick Drop Function: Drag and Drop to Button Setting for quick configuration.",  // 8
    u"free memory: %d bytes",                                                          // 9
    u"No device !!",                                                                   // 10
    u"All setting will be reset !!  continue?",                                        // 11
    u"Current setting will be overwritten !! continue?",                               // 12
    u"Add \"%s\" to favorite...",                                                      // 13
    u"Relative",                                                                       // 14
    u"Absolute",                                                                       // 15
    u"Press %s to start recording.",                                                   // 16
    u"Press %s to stop recording.",                                                    // 17
    u"Record mouse movement:",                                                         // 18
    u"Lack of space !!",                                                               // 19
    u"invalid format !!",                                                              // 20
    u"Recording...",                                                                   // 21
    u"Save changes in macro '%s' ?",                                                   // 22
    u"Click to change name",                                                           // 23
    u"Macro name",                                                                     // 24
    u"Delete macro '%s' ?",                                                            // 25
    u"Folder name",                                                                    // 26
    u"Delete folder '%s' ?",                                                           // 27
    u"Root",                                                                           // 28
    u"Function lbrary",                                                                // 29
    u"Overwrite macro '%s' ?",                                                         // 30
    u"Macro list (PC)",                                                                // 31
    u"Mouse button",                                                                   // 32
    u"Mouse memory",                                                                   // 33
    u"Empty",                                                                          // 34
    u"Click to change function",                                                       // 35
    u"Button list",                                                                    // 36
    u"Mouse manager",                                                                  // 37
    u"Lift adjust",                                                                    // 38
    u"DPI firekey [X:%d , Y:%d]",                                                      // 39
};
constexpr std::u16string_view kClass[] = {
    u"Mouse",       // 0
    u"Keyboard",    // 1
    u"Advanced",    // 2
    u"Macro",       // 3
    u"User Macro",  // 4
    u"",            // 5
};
constexpr std::u16string_view kRecordKeyTip[] = {
    u"Waitting for keyboard or mouse event.",  // 0
};
constexpr std::u16string_view kAdjustLift[] = {
    u"Lift adjust",                                                                          // 0
    u"Auto",                                                                                 // 1
    u"Manual",                                                                               // 2
    u"Test",                                                                                 // 3
    u"Auto adjust",                                                                          // 4
    u"マウスを浮かせることなく、マウスパッド上をくまなく動かしてください。",                 // 5
    u"Manual adjust",                                                                        // 6
    u"5秒以内にOKボタンを押してください。押されなかった場合、自動的にキャンセルされます。",  // 7
    u"",                                                                                     // 8
    u"",                                                                                     // 9
};
constexpr std::u16string_view kRecordOption[] = {
    u"Record Option",  // 0
};
constexpr std::u16string_view kMacroEditBt[] = {
    u"Macro Editor",  // 0
};
constexpr std::u16string_view kRecordMove[] = {
    u"50ms",   // 0
    u"200ms",  // 1
};
constexpr std::u16string_view kHotkey[] = {
    u"Hotkey",  // 0
};
constexpr std::u16string_view kHotkeyTip[] = {
    u"Change recording hotkey",  // 0
};
constexpr std::u16string_view kHotkeyModify[] = {
    u"Press keyboard to change",  // 0
};
constexpr std::u16string_view kEnd[] = {
    u"-- End --",  // 0
};
constexpr std::u16string_view kMacroEditorCap[] = {
    u"Macro Editor",  // 0
};
constexpr std::u16string_view kProfile[] = {
    u"Profile",  // 0
};
constexpr std::u16string_view kLaunch[] = {
    u"Launch setting",  // 0
};
constexpr std::u16string_view kMenu[] = {
    u"Settings",  // 0
    u"Quit",      // 1
};
constexpr std::u16string_view kConsumerKey[] = {
    u"Web Browser",     // 0
    u"My Computer",     // 1
    u"Calculator",      // 2
    u"Media Player",    // 3
    u"Mute",            // 4
    u"Volume -",        // 5
    u"Volume +",        // 6
    u"Play/Pause",      // 7
    u"Play",            // 8
    u"Pause",           // 9
    u"Next Track",      // 10
    u"Previous Track",  // 11
    u"Stop",            // 12
    u"Fast Forward",    // 13
    u"",                // 14
    u"",                // 15
    u"",                // 16
    u"",                // 17
    u"",                // 18
    u"",                // 19
    u"",                // 20
    u"",                // 21
    u"",                // 22
    u"",                // 23
    u"",                // 24
    u"",                // 25
    u"",                // 26
    u"",                // 27
    u"",                // 28
    u"",                // 29
    u"",                // 30
    u"",                // 31
    u"",                // 32
    u"",                // 33
    u"",                // 34
    u"",                // 35
    u"",                // 36
    u"",                // 37
    u"",                // 38
    u"",                // 39
    u"",                // 40
    u"",                // 41
    u"",                // 42
    u"",                // 43
    u"",                // 44
    u"",                // 45
    u"",                // 46
    u"",                // 47
    u"",                // 48
    u"",                // 49
};
constexpr std::u16string_view kVersion[] = {
    u"Software version",  // 0
};
constexpr std::u16string_view kFirmware[] = {
    u"Firmware version",  // 0
};

constexpr FamilyInfo kFamilies[] = {
    {StringFamily::Type, u"type_str%d", 40, 40, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::Title, u"title_str%d", 20, 20, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::BtOrder, u"bt_order_str%d", 16, 16, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::BtLabel, u"bt_label_str%d", 16, 16, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::Upgrade, u"upgrade_str%d", 11, 11, 0, LoadRule::A, Escapes::CrLf, true},
    {StringFamily::ClickDelay, u"click_delay_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
    {StringFamily::AdjustDpi, u"adjust_dpi_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
    {StringFamily::CapInput, u"cap_input_str%d", 5, 4, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::Macro, u"macro_str%d", 17, 17, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::MacroBt, u"macro_bt_str%d", 5, 5, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::Mouse, u"mouse_str%d", 9, 9, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::Button, u"button_str%d", 40, 40, 0, LoadRule::A, Escapes::LfOnly, true},
    {StringFamily::ButtonTip, u"button_tip_str%d", 40, 40, 0, LoadRule::A, Escapes::LfOnly, true},
    {StringFamily::Msg, u"msg_str%d", 40, 40, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::Class, u"class_str%d", 6, 6, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::RecordKeyTip, u"record_key_tip_str", 1, 1, 0, LoadRule::B, Escapes::None, false},
    {StringFamily::AdjustLift, u"adjust_lift_str%d", 10, 10, 0, LoadRule::B, Escapes::None, true},
    {StringFamily::RecordOption, u"record_option_str", 1, 1, 0, LoadRule::B, Escapes::None, false},
    {StringFamily::MacroEditBt, u"macro_edit_bt_str", 1, 1, 0, LoadRule::C, Escapes::None, false},
    {StringFamily::RecordMove, u"record_move_str%d", 2, 2, 1, LoadRule::B, Escapes::None, true},
    {StringFamily::Hotkey, u"hotkey_str", 1, 1, 0, LoadRule::C, Escapes::None, false},
    {StringFamily::HotkeyTip, u"hotkey_tip_str", 1, 1, 0, LoadRule::C, Escapes::None, false},
    {StringFamily::HotkeyModify, u"hotkey_modify_str", 1, 1, 0, LoadRule::C, Escapes::None, false},
    {StringFamily::End, u"end_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
    {StringFamily::MacroEditorCap, u"macro_editor_cap_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
    {StringFamily::Profile, u"profile_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
    {StringFamily::Launch, u"launch_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
    {StringFamily::Menu, u"menu_str%d", 2, 2, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::ConsumerKey, u"consumer_key_str%d", 50, 50, 0, LoadRule::A, Escapes::None, true},
    {StringFamily::Version, u"version_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
    {StringFamily::Firmware, u"firmware_str", 1, 1, 0, LoadRule::A, Escapes::None, false},
};
static_assert(std::size(kFamilies) == kStringFamilyCount);

constexpr std::span<const std::u16string_view> kDefaults[] = {
    std::span<const std::u16string_view>(kType),           std::span<const std::u16string_view>(kTitle),
    std::span<const std::u16string_view>(kBtOrder),        std::span<const std::u16string_view>(kBtLabel),
    std::span<const std::u16string_view>(kUpgrade),        std::span<const std::u16string_view>(kClickDelay),
    std::span<const std::u16string_view>(kAdjustDpi),      std::span<const std::u16string_view>(kCapInput),
    std::span<const std::u16string_view>(kMacro),          std::span<const std::u16string_view>(kMacroBt),
    std::span<const std::u16string_view>(kMouse),          std::span<const std::u16string_view>(kButton),
    std::span<const std::u16string_view>(kButtonTip),      std::span<const std::u16string_view>(kMsg),
    std::span<const std::u16string_view>(kClass),          std::span<const std::u16string_view>(kRecordKeyTip),
    std::span<const std::u16string_view>(kAdjustLift),     std::span<const std::u16string_view>(kRecordOption),
    std::span<const std::u16string_view>(kMacroEditBt),    std::span<const std::u16string_view>(kRecordMove),
    std::span<const std::u16string_view>(kHotkey),         std::span<const std::u16string_view>(kHotkeyTip),
    std::span<const std::u16string_view>(kHotkeyModify),   std::span<const std::u16string_view>(kEnd),
    std::span<const std::u16string_view>(kMacroEditorCap), std::span<const std::u16string_view>(kProfile),
    std::span<const std::u16string_view>(kLaunch),         std::span<const std::u16string_view>(kMenu),
    std::span<const std::u16string_view>(kConsumerKey),    std::span<const std::u16string_view>(kVersion),
    std::span<const std::u16string_view>(kFirmware),
};
static_assert(std::size(kDefaults) == kStringFamilyCount);

constexpr bool familiesConsistent() {
  for (size_t i = 0; i < kStringFamilyCount; ++i) {
    if (static_cast<size_t>(kFamilies[i].family) != i) return false;
    if (kDefaults[i].size() != kFamilies[i].size) return false;
    if (kFamilies[i].loadedCount > kFamilies[i].size) return false;
  }
  return true;
}
static_assert(familiesConsistent(), "family table out of order or sizes differ from the defaults");

}  // namespace

std::span<const FamilyInfo> stringFamilies() { return kFamilies; }

const FamilyInfo& familyInfo(StringFamily family) {
  const auto i = static_cast<size_t>(family);
  return kFamilies[i < kStringFamilyCount ? i : 0];
}

std::u16string_view defaultText(StringFamily family, size_t index) {
  const auto i = static_cast<size_t>(family);
  if (i >= kStringFamilyCount || index >= kDefaults[i].size()) return {};
  return kDefaults[i][index];
}

}  // namespace qkal::settings
