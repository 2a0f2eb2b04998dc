#pragma once
// Model texts (UTF-16) as Qt strings, and the localised texts of the string table.
#include <QtCore/QString>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "settings/Strings.h"

namespace qkal::ui {

inline QString toQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string toU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

inline QString localText(const settings::StringTable& strings, settings::StringFamily family, size_t index = 0) {
  return toQString(strings.text(family, index));
}

// The fixed texts the windows show, by what they say. Texts picked by a value (the name of a
// function type or a button) are read by family and that value instead.
enum class TextId : uint8_t {
  NoFunction,
  ButtonSettingsTitle,
  MacroListTitle,
  KeyboardTitle,
  MacroTitle,
  Other,
  Reset,
  Backup,
  Restore,
  Select,
  Ok,
  Cancel,
  Default,
  Set,
  OneTimeMode,
  LoopMode,
  FirekeyMode,
  XYIndependent,
  AngleSnapping,
  ReportRate,
  EnableOsd,
  MacroEdit,
  DisableAcceleration,
  MacroType,
  EnterNameTip,
  HertzUnit,
  MacroList,
  NoDevice,
  ResetQuestion,
  OverwriteQuestion,
  Relative,
  Absolute,
  RecordMouseMovement,
  ClickToChangeFunction,
  ButtonList,
  MouseManager,
  LiftAdjust,
  LiftAdjustTitle,
  LiftTest,
  AutoLiftAdjust,
  AutoLiftGuide,
  ManualLiftAdjust,
  // Headings of the button settings dialog's function groups.
  MouseButtonGroup,
  ScrollGroup,
  DpiGroup,
  VolumeGroup,
  MediaGroup,
  OtherGroup,
  ProfileGroup,
  // Mouse-button functions of the button settings dialog.
  LeftClick,
  RightClick,
  WheelClick,
  Backward,
  Forward,
  TiltLeft,
  TiltRight,
  ScrollUp,
  ScrollDown,
  LockXAxis,
  LockYAxis,
  // Main window: the name of the buttons without one of their own, followed by a number; the
  // word before a profile's number; the version line; the wheel hint of the level display.
  GamingButton,
  Profile,
  SoftwareVersion,
  FirmwareVersion,
  AdjustDpiHint,
  EndOfList,
  // The notification icon's menu.
  ShowWindow,
  Quit,
  // Tool tips a language file may give the main window's controls (empty by default: the window
  // then shows its own words).
  ResetTip,
  BackupTip,
  RestoreTip,
  XYIndependentTip,
  AngleSnappingTip,
  EnableOsdTip,
  MacroEditTip,
  DisableAccelerationTip,
  EnterProfileName,
  // The firmware upgrade: the notice, the several-mice warning, the dialog's line while it works,
  // its results, the title of its pop-ups and the error pop-up's buttons.
  UpgradeNotice,
  UpgradeSeveralMice,
  UpgradeWorking,
  UpgradeFinished,
  UpgradeTitle,
  UpgradeError,
  UpgradeSupport,
  UpgradeClose,
};

// Where each named text sits in the string table, in the order of TextId.
struct TextEntry {
  TextId id;
  settings::StringFamily family;
  uint16_t index;
  bool mayBeEmpty = false;  // the default table leaves it empty; the caller has its own words
};

inline constexpr TextEntry kTextTable[] = {
    {TextId::NoFunction, settings::StringFamily::Type, 1},
    {TextId::ButtonSettingsTitle, settings::StringFamily::Title, 0},
    {TextId::MacroListTitle, settings::StringFamily::Title, 3},
    {TextId::KeyboardTitle, settings::StringFamily::Title, 8},
    {TextId::MacroTitle, settings::StringFamily::Title, 9},
    {TextId::Other, settings::StringFamily::Button, 2},
    {TextId::Reset, settings::StringFamily::Button, 3},
    {TextId::Backup, settings::StringFamily::Button, 4},
    {TextId::Restore, settings::StringFamily::Button, 5},
    {TextId::Select, settings::StringFamily::Button, 6},
    {TextId::Ok, settings::StringFamily::Button, 7},
    {TextId::Cancel, settings::StringFamily::Button, 8},
    {TextId::Default, settings::StringFamily::Button, 9},
    {TextId::Set, settings::StringFamily::Button, 10},
    {TextId::OneTimeMode, settings::StringFamily::Button, 15},
    {TextId::LoopMode, settings::StringFamily::Button, 16},
    {TextId::FirekeyMode, settings::StringFamily::Button, 17},
    {TextId::XYIndependent, settings::StringFamily::Button, 22},
    {TextId::AngleSnapping, settings::StringFamily::Button, 23},
    {TextId::ReportRate, settings::StringFamily::Button, 24},
    {TextId::EnableOsd, settings::StringFamily::Button, 26},
    {TextId::MacroEdit, settings::StringFamily::Button, 33},
    {TextId::DisableAcceleration, settings::StringFamily::Button, 34},
    {TextId::MacroType, settings::StringFamily::Button, 38},
    {TextId::EnterNameTip, settings::StringFamily::ButtonTip, 14},
    {TextId::HertzUnit, settings::StringFamily::ButtonTip, 24},
    {TextId::MacroList, settings::StringFamily::Msg, 1},
    {TextId::NoDevice, settings::StringFamily::Msg, 10},
    {TextId::ResetQuestion, settings::StringFamily::Msg, 11},
    {TextId::OverwriteQuestion, settings::StringFamily::Msg, 12},
    {TextId::Relative, settings::StringFamily::Msg, 14},
    {TextId::Absolute, settings::StringFamily::Msg, 15},
    {TextId::RecordMouseMovement, settings::StringFamily::Msg, 18},
    {TextId::ClickToChangeFunction, settings::StringFamily::Msg, 35},
    {TextId::ButtonList, settings::StringFamily::Msg, 36},
    {TextId::MouseManager, settings::StringFamily::Msg, 37},
    {TextId::LiftAdjust, settings::StringFamily::Msg, 38},
    {TextId::LiftAdjustTitle, settings::StringFamily::AdjustLift, 0},
    {TextId::LiftTest, settings::StringFamily::AdjustLift, 3},
    {TextId::AutoLiftAdjust, settings::StringFamily::AdjustLift, 4},
    {TextId::AutoLiftGuide, settings::StringFamily::AdjustLift, 5},
    {TextId::ManualLiftAdjust, settings::StringFamily::AdjustLift, 6},
    {TextId::MouseButtonGroup, settings::StringFamily::Title, 5},
    {TextId::ScrollGroup, settings::StringFamily::Title, 6},
    {TextId::DpiGroup, settings::StringFamily::Title, 7},
    {TextId::VolumeGroup, settings::StringFamily::Title, 10},
    {TextId::MediaGroup, settings::StringFamily::Title, 11},
    {TextId::OtherGroup, settings::StringFamily::Title, 12},
    {TextId::ProfileGroup, settings::StringFamily::Title, 13},
    {TextId::LeftClick, settings::StringFamily::Mouse, 0},
    {TextId::RightClick, settings::StringFamily::Mouse, 1},
    {TextId::WheelClick, settings::StringFamily::Mouse, 2},
    {TextId::Backward, settings::StringFamily::Mouse, 3},
    {TextId::Forward, settings::StringFamily::Mouse, 4},
    {TextId::TiltLeft, settings::StringFamily::Mouse, 5},
    {TextId::TiltRight, settings::StringFamily::Mouse, 6},
    {TextId::ScrollUp, settings::StringFamily::Mouse, 7},
    {TextId::ScrollDown, settings::StringFamily::Mouse, 8},
    {TextId::LockXAxis, settings::StringFamily::Type, 30},
    {TextId::LockYAxis, settings::StringFamily::Type, 31},
    {TextId::GamingButton, settings::StringFamily::BtOrder, 12},
    {TextId::Profile, settings::StringFamily::Profile, 0},
    {TextId::SoftwareVersion, settings::StringFamily::Version, 0},
    {TextId::FirmwareVersion, settings::StringFamily::Firmware, 0},
    {TextId::AdjustDpiHint, settings::StringFamily::AdjustDpi, 0},
    {TextId::EndOfList, settings::StringFamily::End, 0},
    {TextId::ShowWindow, settings::StringFamily::Menu, 0},
    {TextId::Quit, settings::StringFamily::Menu, 1},
    {TextId::ResetTip, settings::StringFamily::ButtonTip, 3, true},
    {TextId::BackupTip, settings::StringFamily::ButtonTip, 4, true},
    {TextId::RestoreTip, settings::StringFamily::ButtonTip, 5, true},
    {TextId::XYIndependentTip, settings::StringFamily::ButtonTip, 22, true},
    {TextId::AngleSnappingTip, settings::StringFamily::ButtonTip, 23, true},
    {TextId::EnableOsdTip, settings::StringFamily::ButtonTip, 26, true},
    {TextId::MacroEditTip, settings::StringFamily::ButtonTip, 33, true},
    {TextId::DisableAccelerationTip, settings::StringFamily::ButtonTip, 34, true},
    {TextId::EnterProfileName, settings::StringFamily::CapInput, 1},
    {TextId::UpgradeNotice, settings::StringFamily::Upgrade, 0},
    {TextId::UpgradeSeveralMice, settings::StringFamily::Upgrade, 6},
    {TextId::UpgradeWorking, settings::StringFamily::Upgrade, 2},
    {TextId::UpgradeFinished, settings::StringFamily::Upgrade, 3},
    {TextId::UpgradeTitle, settings::StringFamily::Upgrade, 4},
    {TextId::UpgradeError, settings::StringFamily::Upgrade, 8},
    {TextId::UpgradeSupport, settings::StringFamily::Upgrade, 9},
    {TextId::UpgradeClose, settings::StringFamily::Upgrade, 10},
};

constexpr const TextEntry& textEntry(TextId id) { return kTextTable[static_cast<size_t>(id)]; }

constexpr bool textTableInOrder() {
  for (size_t i = 0; i < std::size(kTextTable); ++i) {
    if (static_cast<size_t>(kTextTable[i].id) != i) return false;
  }
  return true;
}
static_assert(textTableInOrder(), "kTextTable lists every TextId once, in order");
static_assert(std::size(kTextTable) == static_cast<size_t>(TextId::UpgradeClose) + 1);

// The named text as the string table holds it (for the safe formatter), and as a Qt string.
inline std::u16string_view tableText(const settings::StringTable& strings, TextId id) {
  const TextEntry& e = textEntry(id);
  return strings.text(e.family, e.index);
}

inline QString localText(const settings::StringTable& strings, TextId id) { return toQString(tableText(strings, id)); }

// The run-mode label of a macro: 0 one time, 1 loop, 2 firekey.
inline QString runModeText(const settings::StringTable& strings, int mode) {
  constexpr TextId kModes[] = {TextId::OneTimeMode, TextId::LoopMode, TextId::FirekeyMode};
  return localText(strings, kModes[mode < 0 || mode > 2 ? 0 : mode]);
}

}  // namespace qkal::ui
