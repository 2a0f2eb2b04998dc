#include "ui/ButtonTiles.h"

#include "labels/ButtonText.h"
#include "ui/skin/ArtCatalog.h"

namespace qkal::ui {
namespace {

namespace d = device;

constexpr TileSpec mouse(int picture, d::ButtonRecord record, TextId name) {
  return {picture, record, TileText::Named, name};
}
constexpr TileSpec typed(int picture, d::ButtonRecord record, TileRole role = TileRole::Plain, int width = kTileWidth) {
  return {picture, record, TileText::FunctionType, TextId::NoFunction, role, 0, width};
}
constexpr TileSpec sensor(int picture, d::ButtonFunctionCode function) {
  return {picture, d::SimpleFunction(function), TileText::FunctionType, TextId::NoFunction, TileRole::Plain, 2};
}
constexpr TileSpec consumer(int picture, uint16_t usage) {
  return {picture, d::ConsumerKey(usage), TileText::Record, TextId::NoFunction, TileRole::Plain, 2};
}
constexpr TileSpec record(int picture, d::ButtonRecord record) { return {picture, record}; }

constexpr TileSpec kMouseButtons[] = {
    mouse(art::RightClick, d::MouseButtons(d::kMouseRight), TextId::RightClick),
    mouse(art::LeftClick, d::MouseButtons(d::kMouseLeft), TextId::LeftClick),
    mouse(art::Backward, d::MouseButtons(d::kMouseBackward), TextId::Backward),
    mouse(art::Forward, d::MouseButtons(d::kMouseForward), TextId::Forward),
    mouse(art::WheelClick, d::MouseButtons(d::kMouseWheelClick), TextId::WheelClick),
    typed(art::FireButton, d::FireButton(d::kMouseLeft, kDefaultFireInterval, 0), TileRole::FireButton),
};
constexpr TileSpec kScroll[] = {
    mouse(art::ScrollUp, d::ScrollUp(), TextId::ScrollUp),
    mouse(art::ScrollDown, d::ScrollDown(), TextId::ScrollDown),
    mouse(art::TiltLeft, d::TiltLeft(), TextId::TiltLeft),
    mouse(art::TiltRight, d::TiltRight(), TextId::TiltRight),
};
constexpr TileSpec kDpi[] = {
    typed(art::AdjustDpi, d::SimpleFunction(d::kFnAdjustDpi)),
    typed(art::DpiFirekey, d::DpiFirekey(kDefaultFirekeyStep, kDefaultFirekeyStep), TileRole::DpiFirekey),
    mouse(art::LockYAxis, d::LockYAxis(), TextId::LockYAxis),
    mouse(art::LockXAxis, d::LockXAxis(), TextId::LockXAxis),
    typed(art::DpiPlus, d::SimpleFunction(d::kFnDpiUp), TileRole::Plain, 120),
    typed(art::DpiMinus, d::SimpleFunction(d::kFnDpiDown), TileRole::Plain, 120),
    typed(art::DpiLoop, d::SimpleFunction(d::kFnDpiLoop), TileRole::Plain, 119),
    // The sensor's own switches, after the DPI functions.
    sensor(art::AdjustLift, d::kFnAdjustLift),
    sensor(art::AngleSnapping, d::kFnAngleSnapping),
};
constexpr TileSpec kKeyboard[] = {
    {art::Keyboard, d::Key(0, 0), TileText::Named, TextId::KeyboardTitle, TileRole::Keyboard, 0, 124},
};
constexpr TileSpec kMacro[] = {
    {art::Macro, d::Macro(d::MacroRunMode::OneTime, 0), TileText::Named, TextId::MacroTitle, TileRole::Macro, 0, 124},
};
constexpr TileSpec kVolume[] = {
    consumer(art::VolumeUp, 0xE9),
    consumer(art::VolumeDown, 0xEA),
    consumer(art::Mute, 0xE2),
};
constexpr TileSpec kMedia[] = {
    consumer(art::Play, 0xB0),      consumer(art::PlayPause, 0xCD),     consumer(art::FastForward, 0xB3),
    consumer(art::NextTrack, 0xB5), consumer(art::PreviousTrack, 0xB6),
};
constexpr TileSpec kOther[] = {
    record(art::LaunchSetting, d::LaunchSetting()),
    consumer(art::HomePage, 0x223),
    consumer(art::MyComputer, 0x194),
    consumer(art::Calculator, 0x192),
    consumer(art::MediaSetup, 0x183),
};
constexpr TileSpec kProfiles[] = {
    typed(art::ProfileSwitch, d::SimpleFunction(d::kFnProfileSwitch)),
    record(art::Profile, d::SelectProfile(0)),
    record(art::Profile, d::SelectProfile(1)),
    record(art::Profile, d::SelectProfile(2)),
    record(art::Profile, d::SelectProfile(3)),
    record(art::Profile, d::SelectProfile(4)),
};

constexpr TileGroup kGroups[] = {
    {TextId::MouseButtonGroup, false, kMouseButtons},
    {TextId::ScrollGroup, false, kScroll},
    {TextId::DpiGroup, false, kDpi},
    {TextId::KeyboardTitle, false, kKeyboard},
    {TextId::MacroTitle, false, kMacro},
    {TextId::VolumeGroup, true, kVolume},
    {TextId::MediaGroup, true, kMedia},
    {TextId::OtherGroup, true, kOther},
    {TextId::ProfileGroup, true, kProfiles},
};

}  // namespace

std::span<const TileGroup> buttonTileGroups() { return kGroups; }

QString tileText(const TileSpec& tile, const settings::StringTable& strings) {
  switch (tile.source) {
    case TileText::Named:
      return localText(strings, tile.name);
    case TileText::FunctionType:
      return localText(strings, settings::StringFamily::Type, tile.record.function);
    case TileText::Record:
      break;
  }
  return toQString(labels::ButtonText(tile.record, strings));
}

}  // namespace qkal::ui
