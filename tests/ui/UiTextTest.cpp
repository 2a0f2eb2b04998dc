#include "ui/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace qkal::ui {
namespace {

TEST(UiText, EveryNamedTextIsAFilledEntryOfItsOwn) {
  const settings::StringTable& strings = settings::defaultStrings();
  std::set<std::pair<settings::StringFamily, uint16_t>> seen;
  for (const TextEntry& e : kTextTable) {
    SCOPED_TRACE(static_cast<int>(e.id));
    EXPECT_LT(e.index, settings::familyInfo(e.family).size);
    if (!e.mayBeEmpty) {
      EXPECT_FALSE(localText(strings, e.id).isEmpty());
    }
    EXPECT_TRUE(seen.insert({e.family, e.index}).second) << "two names for one entry";
  }
}

TEST(UiText, NamesReadTheTextsTheySay) {
  const settings::StringTable& strings = settings::defaultStrings();
  const std::pair<TextId, const char*> cases[] = {
      {TextId::NoDevice, "No device !!"},
      {TextId::Ok, "OK"},
      {TextId::Cancel, "Cancel"},
      {TextId::ReportRate, "Report rate"},
      {TextId::MouseManager, "Mouse manager"},
      {TextId::ManualLiftAdjust, "Manual adjust"},
      {TextId::EnterProfileName, "Enter profile name"},
      {TextId::NoFunction, "No function"},
      {TextId::MouseButtonGroup, "Mouse button"},
      {TextId::LockYAxis, "Lock Y-axis"},
      {TextId::GamingButton, "Gaming"},
      {TextId::EndOfList, "-- End --"},
      {TextId::ShowWindow, "Settings"},
      {TextId::Quit, "Quit"},
  };
  for (const auto& [id, english] : cases) EXPECT_EQ(localText(strings, id), QString::fromUtf8(english));
  EXPECT_EQ(runModeText(strings, 1), QStringLiteral("Loop mode"));
  EXPECT_EQ(runModeText(strings, 7), QStringLiteral("One time mode"));
}

}  // namespace
}  // namespace qkal::ui
