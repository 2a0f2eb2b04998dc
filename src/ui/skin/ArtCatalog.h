#pragma once

#include <QtCore/QSize>

#include <array>
#include <optional>
#include <span>

namespace qkal::ui {

// Art numbers of the skin by role. Windows refer to their pictures only by these numbers.
namespace art {
inline constexpr int MainBackground = 370;
inline constexpr int PanelOverlay = 190;      // main window while a mouse is connected; level pop-up
inline constexpr int SettingsBackground = 387;// button settings dialog and macro list
inline constexpr int EditorBackground = 233;  // macro editor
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
inline constexpr int ProfileTab1 = 435;        // 435..439 profiles 1..5
inline constexpr int ProfileTabCurrent1 = 440; // 440..444 current or hovered profile 1..5
inline constexpr int PopupWide = 191, PopupWideHover = 192;     // pop-up text button wider than 150
inline constexpr int PopupNarrow = 353, PopupNarrowHover = 354; // pop-up text button up to 150
inline constexpr int PopupClose = 445, PopupCloseHover = 446;
inline constexpr int DialogButton = 461, DialogButtonHover = 462, DialogButtonOn = 463;
inline constexpr int MacroEditorShortcut = 323, MacroEditorShortcutHover = 324;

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
    {129, 165, 120, 120, "function pictures of the button settings dialog"},
    {166, 166, 42, 42, "close caption button"},
    {171, 172, 24, 24, "check box ticked, unticked"},
    {190, 190, 1024, 768, "main window panels while a mouse is connected; level pop-up background"},
    {191, 192, 262, 45, "wide pop-up text button, normal / hover"},
    {194, 194, 42, 42, "close caption button, hover"},
    {195, 196, 42, 42, "minimise caption button, normal / hover"},
    {233, 233, 1024, 768, "macro editor background"},
    {323, 324, 165, 147, "macro editor shortcut, normal / hover"},
    {332, 332, 24, 24, "slider knob"},
    {334, 334, 120, 11, "slider track fill"},
    {350, 351, 154, 45, "small text button, normal / selected and hover"},
    {353, 354, 136, 45, "narrow pop-up text button, normal / hover"},
    {370, 370, 1024, 768, "main window background"},
    {375, 376, 154, 49, "Lift Adjust button, normal / selected"},
    {377, 378, 154, 49, "Mouse manager button, normal / selected"},
    {379, 380, 154, 49, "Other button, normal / selected"},
    {381, 382, 154, 49, "Report rate button, normal / selected"},
    {383, 384, 154, 49, "Macro edit button, normal / selected"},
    {385, 386, 318, 67, "sensitivity level plate, normal / current"},
    {387, 387, 1024, 768, "button settings dialog and macro list background"},
    {398, 399, 1000, 316, "on-screen keyboard, normal keys / lit keys"},
    {400, 401, 640, 400, "Q-KAL10 mouse, normal / dimmed"},
    {402, 403, 640, 400, "Q-KAL20 mouse, normal / dimmed"},
    {404, 415, 640, 400, "Q-KAL10 button overlays, UI buttons 0..11"},
    {416, 433, 640, 400, "Q-KAL20 button overlays, UI buttons 0..17"},
    {434, 434, 260, 46, "logo"},
    {435, 439, 120, 36, "profile tabs 1..5"},
    {440, 444, 120, 36, "profile tabs 1..5, current or hovered"},
    {445, 446, 32, 32, "pop-up close button, normal / hover"},
    {449, 449, 640, 400, "Q-KAL10 mouse with its lights on"},
    {451, 451, 640, 400, "Q-KAL20 mouse with its lights on"},
    {457, 457, 700, 20, "title strip"},
    {461, 461, 170, 45, "dialog button"},
    {462, 462, 170, 45, "dialog button, hover"},
    {463, 463, 170, 45, "dialog button, selected"},
}};

// Every art number, in increasing order.
std::span<const int> artNumbers();

// Size of the picture with that number, or nothing when the skin has no such picture.
std::optional<QSize> artSize(int number);

// Role of the picture with that number, or null.
const char* artRole(int number);

}  // namespace qkal::ui
