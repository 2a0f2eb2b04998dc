#include "labels/ButtonText.h"

#include "device/ButtonFunctions.h"
#include "macro/MacroText.h"
#include "settings/Format.h"
#include "settings/KeyTables.h"

namespace qkal::labels {

using namespace device;

using settings::formatTemplate;
using settings::StringFamily;

namespace {

// Texts that no language replaces.
constexpr std::u16string_view kVirtualTouchText = u"Virtual Touch (Windows 8)";
constexpr std::u16string_view kDpiStepsTemplate = u"%s\n[X:%d , Y:%d]";
constexpr std::u16string_view kScrollHotkeyPrefix = u"[AS] ";
constexpr std::u16string_view kFireIntervalTemplate = u"%s (%dms)";
constexpr std::u16string_view kFireRepeatTemplate = u" x%d";
constexpr std::u16string_view kProfileTemplate = u"%s %d";
constexpr std::u16string_view kPartSeparator = u"\n";
constexpr std::u16string_view kButtonSeparator = u" + ";
constexpr int kDpiUnit = 50;
constexpr int kFireIntervalUnitMs = 10;

void appendPart(std::u16string& text, std::u16string_view part) {
  if (part.empty()) return;
  if (!text.empty()) text += kPartSeparator;
  text += part;
}

std::u16string consumerName(uint16_t usage, const settings::StringTable& strings) {
  const auto name = settings::consumerKeyName(usage, strings);
  return name ? std::u16string(*name) : std::u16string();
}

std::u16string describe(const ButtonRecord& r, const settings::StringTable& strings) {
  const ButtonFunction f = DecodeButton(r);
  const auto mouseName = [&strings](MouseButtonNameIndex n) { return std::u16string(MouseButtonName(n, strings)); };
  switch (f.kind) {
    case ButtonKind::VirtualTouch:
      return std::u16string(kVirtualTouchText);
    case ButtonKind::LaunchSetting:
      return std::u16string(strings.text(StringFamily::Launch));
    case ButtonKind::MouseButtons:
      return MouseButtonMaskText(f.buttons, strings);
    case ButtonKind::Wheel:
      return mouseName(f.wheel < 0 ? kNameScrollDown : kNameScrollUp);
    case ButtonKind::Key:
      return macro::KeyText(f.usage, f.modifiers);
    case ButtonKind::Consumer:
      return consumerName(f.usage, strings);
    case ButtonKind::TiltLeft:
      return mouseName(kNameTiltLeft);
    case ButtonKind::TiltRight:
      return mouseName(kNameTiltRight);
    case ButtonKind::DpiFirekey: {
      std::u16string text = formatTemplate(kDpiStepsTemplate, FunctionName(kFnDpiFirekey, strings), f.xStep * kDpiUnit,
                                           f.yStep * kDpiUnit);
      appendPart(text, MouseButtonMaskText(f.buttons, strings));
      return text;
    }
    case ButtonKind::LockXAxis:
    case ButtonKind::LockYAxis: {
      std::u16string text(FunctionName(f.kind == ButtonKind::LockXAxis ? 30 : 31, strings));
      appendPart(text, MouseButtonMaskText(f.buttons, strings));
      return text;
    }
    case ButtonKind::ScrollHotkeyKeys: {
      std::u16string text(kScrollHotkeyPrefix);
      text += macro::KeyText(f.usage, f.modifiers);
      text += u" / ";
      text += macro::KeyText(f.usage2, 0);
      return text;
    }
    case ButtonKind::ScrollHotkeyConsumer:
      return std::u16string(kScrollHotkeyPrefix) + consumerName(f.usage, strings) + u" / " +
             consumerName(f.usage2, strings);
    case ButtonKind::FireButton: {
      std::u16string text = MouseButtonMaskText(f.buttons, strings);
      std::u16string fire =
          formatTemplate(kFireIntervalTemplate, FunctionName(kFnFireButton, strings), f.interval * kFireIntervalUnitMs);
      if (f.repeats != 0) fire += formatTemplate(kFireRepeatTemplate, f.repeats);
      appendPart(text, fire);
      return text;
    }
    case ButtonKind::Profile:
      return formatTemplate(kProfileTemplate, strings.text(StringFamily::Profile), f.profile + 1);
    case ButtonKind::Macro:
    case ButtonKind::Simple:
      break;
  }
  return std::u16string(FunctionName(r.function, strings));
}

}  // namespace

std::u16string_view FunctionName(uint8_t code, const settings::StringTable& strings) {
  if (code > kLastNamedFunction) return {};
  return strings.text(StringFamily::Type, code);
}

std::array<std::u16string_view, kFunctionNameCount> FunctionNames(const settings::StringTable& strings) {
  std::array<std::u16string_view, kFunctionNameCount> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = FunctionName(static_cast<uint8_t>(i), strings);
  return out;
}

std::u16string_view MouseButtonName(MouseButtonNameIndex which, const settings::StringTable& strings) {
  return strings.text(StringFamily::Mouse, which);
}

std::array<std::u16string_view, kMouseButtonNameCount> MouseButtonNames(const settings::StringTable& strings) {
  std::array<std::u16string_view, kMouseButtonNameCount> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = strings.text(StringFamily::Mouse, i);
  return out;
}

std::u16string MouseButtonMaskText(uint8_t mask, const settings::StringTable& strings) {
  std::u16string out;
  for (int b = 0; b < kMouseButtonBits; ++b) {
    if (!(mask & (1u << b))) continue;
    if (!out.empty()) out += kButtonSeparator;
    out += strings.text(StringFamily::Mouse, static_cast<size_t>(b));
  }
  return out;
}

std::u16string ButtonText(const ButtonRecord& record, const settings::StringTable& strings) {
  std::u16string text = describe(record, strings);
  if (text.empty()) text = FunctionName(record.function, strings);
  return text;
}

}  // namespace qkal::labels
