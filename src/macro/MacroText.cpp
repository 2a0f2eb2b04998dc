#include "macro/MacroText.h"

#include <algorithm>
#include <array>

#include "settings/Format.h"
#include "settings/KeyTables.h"

namespace qkal::macro {

using settings::formatTemplate;
using settings::StringFamily;

namespace {

constexpr std::array<ConsumerKeyNameEntry, 21> kConsumerNames = {{
    {0xB0, u"Play"},     {0xB1, u"Pause"},           {0xB3, u"Fast Forward"},
    {0xB4, u"Rewind"},   {0xB5, u"Scan Next Track"}, {0xB6, u"Scan Previous Track"},
    {0xB7, u"Stop"},     {0xCD, u"Play/Pause"},      {0xE2, u"Mute"},
    {0xE9, u"Volume +"}, {0xEA, u"Volume -"},        {0x183, u"Media Player"},
    {0x18A, u"E-Mail"},  {0x192, u"Calculator"},     {0x194, u"My Computer"},
    {0x221, u"Search"},  {0x223, u"WWW Home"},       {0x224, u"Back"},
    {0x225, u"Forward"}, {0x227, u"Refresh"},        {0x22A, u"Bookmarks"},
}};

struct ModifierWord {
  uint8_t mask;
  std::u16string_view word;
};
constexpr ModifierWord kModifierWords[] = {
    {0x11, u"Ctrl + "}, {0x22, u"Shift + "}, {0x44, u"Alt + "}, {0x88, u"Win + "}};

// " Left  Right " for bits 0 and 1: each set bit gives a blank, its name and a blank.
std::u16string buttonList(uint8_t bits, const settings::StringTable& strings) {
  std::u16string out;
  for (size_t b = 0; b < 5; ++b) {
    if (!(bits & (1u << b))) continue;
    out += u' ';
    out += strings.text(StringFamily::MacroBt, b);
    out += u' ';
  }
  return out;
}

}  // namespace

std::u16string ModifierWords(uint8_t modifiers) {
  std::u16string out;
  for (const auto& m : kModifierWords)
    if (modifiers & m.mask) out += m.word;
  return out;
}

std::u16string KeyText(int32_t usage, uint8_t modifiers) {
  std::u16string out = ModifierWords(modifiers);
  if (const auto name = settings::keyName(usage)) {
    out += *name;
  } else if (out.size() >= 3 && out.ends_with(u"+ ")) {
    out.resize(out.size() - 3);
  }
  return out;
}

std::span<const ConsumerKeyNameEntry> MacroConsumerNames() { return kConsumerNames; }

std::u16string_view ConsumerKeyName(uint16_t usage) {
  const auto it = std::find_if(kConsumerNames.begin(), kConsumerNames.end(),
                               [usage](const ConsumerKeyNameEntry& e) { return e.usage == usage; });
  return it == kConsumerNames.end() ? kTextUnknown : it->name;
}

std::u16string_view RunModeName(MacroRunMode mode, const settings::StringTable& strings) {
  // button_str 15, 16, 17 label the three mode choices.
  return strings.text(StringFamily::Button, 15 + static_cast<size_t>(mode) - 8);
}

std::u16string MacroItemText(const MacroItem& item, const settings::StringTable& strings) {
  const auto tmpl = [&strings](MacroTextIndex i) { return strings.text(StringFamily::Macro, i); };
  if (item.length <= 0) return std::u16string(kTextUnknown);
  const uint8_t op = item.code[0];
  switch (op) {
    case kOpEnd:
    case kOpStop:
      return std::u16string(kTextStop);
    case kOpModeOneTime:
      return std::u16string(tmpl(kTextModeOneTime));
    case kOpModeLoop:
      return std::u16string(tmpl(kTextModeLoop));
    case kOpModeFirekey:
      return std::u16string(tmpl(kTextModeFirekey));
    case kOpJump:
      return formatTemplate(tmpl(kTextJump), ReadU16(item, 1));
    case kOpLoopJump:
      return formatTemplate(tmpl(kTextLoopJump), ReadU16(item, 1));
    case kOpSetCounter:
      return formatTemplate(tmpl(kTextSetCounter), ReadU16(item, 1));
    case kOpMove:
      return formatTemplate(tmpl(kTextMove), ReadS16(item, 1), ReadS16(item, 3));
    case kOpKeyPress:
      return formatTemplate(tmpl(kTextKeyPress), KeyText(item.code[1], 0));
    case kOpKeyRelease:
      return formatTemplate(tmpl(kTextKeyRelease), KeyText(item.code[1], 0));
    case kOpConsumer: {
      const uint16_t usage = ReadU16(item, 1);
      if (usage == 0) return std::u16string(tmpl(kTextConsumerRelease));
      return formatTemplate(tmpl(kTextConsumerPress), std::u16string(ConsumerKeyName(usage)));
    }
    case kOpWaitShort:
      return formatTemplate(tmpl(kTextWait), item.code[1]);
    case kOpWaitLong:
      return formatTemplate(kTextLongWait, ReadU16(item, 1));
    case kOpMoveToUnsigned:
      return formatTemplate(tmpl(kTextMoveTo), ReadU16(item, 1), ReadU16(item, 3));
    case kOpMoveToSigned:
      return formatTemplate(tmpl(kTextMoveTo), ReadS16(item, 1), ReadS16(item, 3));
    default:
      break;
  }
  if (op >= 0x20 && op <= 0x3F) return formatTemplate(tmpl(kTextButtonPress), buttonList(op & 0x1F, strings));
  if (op >= 0x40 && op <= 0x5F) return formatTemplate(tmpl(kTextButtonRelease), buttonList(op & 0x1F, strings));
  if (op >= 0x60 && op <= 0x7F) return formatTemplate(tmpl(kTextWheel), WheelCount(op));
  if (op >= kOpSystemFirst && op <= kOpSystemLast) return std::u16string(tmpl(kTextSystem));
  return std::u16string(kTextUnknown);  // 0x81, 0x82 and anything else
}

}  // namespace qkal::macro
