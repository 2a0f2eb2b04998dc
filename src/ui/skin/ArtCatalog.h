#pragma once

#include <QtCore/QSize>

#include <array>
#include <optional>
#include <span>

namespace qkal::ui {

// Art numbers of the skin by what the pictures show. Each number is written here once; windows,
// the mouse pictures and the range table below refer to the pictures only by these names.
namespace art {
inline constexpr int MainBackground = 370;
inline constexpr int PanelOverlay = 190;        // main window while a mouse is connected; level pop-up
inline constexpr int SettingsBackground = 387;  // button settings dialog and macro list
inline constexpr int EditorBackground = 233;    // macro editor
inline constexpr int Logo = 434;
inline constexpr int TitleStrip = 457;
inline constexpr int CloseNormal = 166, CloseHover = 194;
inline constexpr int MinimiseNormal = 195, MinimiseHover = 196;
inline constexpr int CheckTicked = 171, CheckUnticked = 172;
inline constexpr int SliderKnob = 332, SliderTrack = 334;
inline constexpr int SmallButton = 350, SmallButtonOn = 351;
inline constexpr int LiftButton = 375, LiftButtonOn = 376;
inline constexpr int ManagerButton = 377, ManagerButtonOn = 378;
inline constexpr int OtherButton = 379, OtherButtonOn = 380;
inline constexpr int ReportRateButton = 381, ReportRateButtonOn = 382;
inline constexpr int MacroButton = 383, MacroButtonOn = 384;
inline constexpr int LevelPlate = 385, LevelPlateCurrent = 386;
inline constexpr int KeyboardKeys = 398, KeyboardKeysLit = 399;
inline constexpr int ProfileTabCount = 5;
inline constexpr int ProfileTab1 = 435;                          // 435..439 profiles 1..5
inline constexpr int ProfileTabCurrent1 = 440;                   // 440..444 current or hovered profile 1..5
inline constexpr int PopupWide = 191, PopupWideHover = 192;      // pop-up text button wider than 150
inline constexpr int PopupNarrow = 353, PopupNarrowHover = 354;  // pop-up text button up to 150
inline constexpr int PopupClose = 445, PopupCloseHover = 446;
inline constexpr int DialogButton = 461, DialogButtonHover = 462, DialogButtonOn = 463;
inline constexpr int MacroEditorShortcut = 323, MacroEditorShortcutHover = 324;

// The mice seen from above (640 x 400): normal, darkened while a button of it is being edited,
// and with its lights on.
inline constexpr int QKal10Mouse = 400, QKal10MouseDimmed = 401, QKal10MouseLit = 449;
inline constexpr int QKal20Mouse = 402, QKal20MouseDimmed = 403, QKal20MouseLit = 451;
// The glow over one button of the mouse picture (640 x 400, transparent elsewhere), one picture
// per button in user-interface order from these numbers on.
inline constexpr int QKal10ButtonGlowCount = 12, QKal20ButtonGlowCount = 18;
inline constexpr int QKal10ButtonGlow1 = 404;  // 404..415 UI buttons 0..11
inline constexpr int QKal20ButtonGlow1 = 416;  // 416..433 UI buttons 0..17

// 120 x 120 pictures of the button functions.
inline constexpr int LeftClick = 129, RightClick = 130, WheelClick = 131, Backward = 132, Forward = 133;
inline constexpr int FireButton = 134, ScrollUp = 135, ScrollDown = 136, TiltLeft = 137, TiltRight = 138;
inline constexpr int AdjustDpi = 139, DpiFirekey = 140, LockYAxis = 141, LockXAxis = 142;
inline constexpr int DpiPlus = 143, DpiMinus = 144, DpiLoop = 145, Keyboard = 146, Macro = 147;
inline constexpr int VolumeUp = 148, VolumeDown = 149, Mute = 150;
inline constexpr int Play = 151, PlayPause = 152, FastForward = 153, NextTrack = 154, PreviousTrack = 155;
inline constexpr int LaunchSetting = 156, HomePage = 157, MyComputer = 158, Calculator = 159;
inline constexpr int MediaSetup = 160, ProfileSwitch = 161, Profile = 162, AdjustLift = 163;
inline constexpr int NoFunction = 164, AngleSnapping = 165;
}  // namespace art

// Size and role of a run of art numbers.
struct ArtRange {
  int first;
  int last;
  int width;
  int height;
  const char* role;
};

inline constexpr std::array<ArtRange, 36> artRanges{{
    {art::LeftClick, art::AngleSnapping, 120, 120, "function pictures of the button settings dialog"},
    {art::CloseNormal, art::CloseNormal, 42, 42, "close caption button"},
    {art::CheckTicked, art::CheckUnticked, 24, 24, "check box ticked, unticked"},
    {art::PanelOverlay, art::PanelOverlay, 1024, 768,
     "main window panels while a mouse is connected; level pop-up background"},
    {art::PopupWide, art::PopupWideHover, 262, 45, "wide pop-up text button, normal / hover"},
    {art::CloseHover, art::CloseHover, 42, 42, "close caption button, hover"},
    {art::MinimiseNormal, art::MinimiseHover, 42, 42, "minimise caption button, normal / hover"},
    {art::EditorBackground, art::EditorBackground, 1024, 768, "macro editor background"},
    {art::MacroEditorShortcut, art::MacroEditorShortcutHover, 165, 147, "macro editor shortcut, normal / hover"},
    {art::SliderKnob, art::SliderKnob, 24, 24, "slider knob"},
    {art::SliderTrack, art::SliderTrack, 120, 11, "slider track fill"},
    {art::SmallButton, art::SmallButtonOn, 154, 45, "small text button, normal / selected and hover"},
    {art::PopupNarrow, art::PopupNarrowHover, 136, 45, "narrow pop-up text button, normal / hover"},
    {art::MainBackground, art::MainBackground, 1024, 768, "main window background"},
    {art::LiftButton, art::LiftButtonOn, 154, 49, "Lift Adjust button, normal / selected"},
    {art::ManagerButton, art::ManagerButtonOn, 154, 49, "Mouse manager button, normal / selected"},
    {art::OtherButton, art::OtherButtonOn, 154, 49, "Other button, normal / selected"},
    {art::ReportRateButton, art::ReportRateButtonOn, 154, 49, "Report rate button, normal / selected"},
    {art::MacroButton, art::MacroButtonOn, 154, 49, "Macro edit button, normal / selected"},
    {art::LevelPlate, art::LevelPlateCurrent, 318, 67, "sensitivity level plate, normal / current"},
    {art::SettingsBackground, art::SettingsBackground, 1024, 768, "button settings dialog and macro list background"},
    {art::KeyboardKeys, art::KeyboardKeysLit, 1000, 316, "on-screen keyboard, normal keys / lit keys"},
    {art::QKal10Mouse, art::QKal10MouseDimmed, 640, 400, "Q-KAL10 mouse, normal / dimmed"},
    {art::QKal20Mouse, art::QKal20MouseDimmed, 640, 400, "Q-KAL20 mouse, normal / dimmed"},
    {art::QKal10ButtonGlow1, art::QKal10ButtonGlow1 + art::QKal10ButtonGlowCount - 1, 640, 400,
     "Q-KAL10 button overlays, UI buttons 0..11"},
    {art::QKal20ButtonGlow1, art::QKal20ButtonGlow1 + art::QKal20ButtonGlowCount - 1, 640, 400,
     "Q-KAL20 button overlays, UI buttons 0..17"},
    {art::Logo, art::Logo, 260, 46, "logo"},
    {art::ProfileTab1, art::ProfileTab1 + art::ProfileTabCount - 1, 120, 36, "profile tabs 1..5"},
    {art::ProfileTabCurrent1, art::ProfileTabCurrent1 + art::ProfileTabCount - 1, 120, 36,
     "profile tabs 1..5, current or hovered"},
    {art::PopupClose, art::PopupCloseHover, 32, 32, "pop-up close button, normal / hover"},
    {art::QKal10MouseLit, art::QKal10MouseLit, 640, 400, "Q-KAL10 mouse with its lights on"},
    {art::QKal20MouseLit, art::QKal20MouseLit, 640, 400, "Q-KAL20 mouse with its lights on"},
    {art::TitleStrip, art::TitleStrip, 700, 20, "title strip"},
    {art::DialogButton, art::DialogButton, 170, 45, "dialog button"},
    {art::DialogButtonHover, art::DialogButtonHover, 170, 45, "dialog button, hover"},
    {art::DialogButtonOn, art::DialogButtonOn, 170, 45, "dialog button, selected"},
}};

// Every art number, in increasing order.
std::span<const int> artNumbers();

// Size of the picture with that number, or nothing when the skin has no such picture.
std::optional<QSize> artSize(int number);

// Role of the picture with that number, or null.
const char* artRole(int number);

}  // namespace qkal::ui
