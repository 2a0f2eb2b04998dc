#include "ui/skin/ArtCatalog.h"
#include "ui/skin/SkinWindow.h"

#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace qkal::ui {
namespace {

SkinItem button(QRectF rect, int command, int normal = 0, int on = 0) {
  SkinItem item;
  item.rect = rect;
  item.command = command;
  item.imageNormal = normal;
  item.imageOn = on;
  item.imageHover = on;
  return item;
}

TEST(SkinItemRules, HitTestSkipsHiddenDisabledOtherPageAndSelectedItems) {
  std::vector<SkinItem> items;
  const QRectF r(10, 10, 50, 20);
  items.push_back(button(r, 1));  // 0: hidden
  items.back().visible = false;
  items.push_back(button(r, 2));  // 1: disabled
  items.back().disabled = true;
  items.push_back(button(r, 3));  // 2: on page 2
  items.back().page = 2;
  items.push_back(button(r, 4));  // 3: selected image button
  items.back().on = true;
  items.push_back(button(r, 5));  // 4: ticked check box still reacts
  items.back().kind = SkinItem::CheckBox;
  items.back().on = true;
  items.push_back(button(r, 6));  // 5: plain

  SkinState state;
  state.connected = true;
  EXPECT_EQ(hitTestItems(items, state, {20, 20}), 4);
  items[4].visible = false;
  EXPECT_EQ(hitTestItems(items, state, {20, 20}), 5);
  state.page = 2;
  EXPECT_EQ(hitTestItems(items, state, {20, 20}), 2);
  EXPECT_EQ(hitTestItems(items, state, {5, 5}), -1);
  EXPECT_EQ(hitTestItems(items, state, {59.5, 29.5}), 2);
  EXPECT_EQ(hitTestItems(items, state, {60.5, 20}), -1);
}

TEST(SkinItemRules, WithoutMouseOnlyAlwaysShownAndCaptionItemsReact) {
  std::vector<SkinItem> items{button({0, 0, 40, 40}, 1), button({0, 0, 40, 40}, 4), button({100, 0, 40, 40}, 1)};
  items[2].alwaysShown = true;
  SkinState state;
  state.connected = false;
  state.captionCommand = 4;
  EXPECT_EQ(hitTestItems(items, state, {20, 20}), 1);
  EXPECT_EQ(hitTestItems(items, state, {120, 20}), 2);
  EXPECT_FALSE(itemShown(items[0], state));
  state.connected = true;
  EXPECT_EQ(hitTestItems(items, state, {20, 20}), 0);
}

TEST(SkinItemRules, PictureItemsHitOnlyTheirPictureAndMissingPicturesHitTheirRectangle) {
  std::vector<SkinItem> items{button({100, 50, 42, 42}, 1, art::CloseNormal, art::CloseHover),
                              button({300, 50, 42, 42}, 2, 9999)};
  SkinState state;
  state.connected = true;
  EXPECT_EQ(hitTestItems(items, state, {121, 71}), 0);
  EXPECT_EQ(hitTestItems(items, state, {101, 51}), -1);  // transparent corner of the round button
  EXPECT_EQ(hitTestItems(items, state, {301, 51}), 1);   // no picture: the whole rectangle

  // a picture stretched into a smaller rectangle hits only inside that rectangle
  std::vector<SkinItem> stretched{button({0, 0, 140, 27}, 7, art::SmallButton, art::SmallButtonOn)};
  EXPECT_EQ(hitTestItems(stretched, state, {70, 13}), 0);
  EXPECT_EQ(hitTestItems(stretched, state, {70, 35}), -1);
  ASSERT_TRUE(stretched[0].region.has_value());
  EXPECT_TRUE(QRect(0, 0, 140, 27).contains(stretched[0].region->boundingRect()));
}

TEST(SkinItemRules, ClickStateTogglesCheckBoxesAndSelectsWithinARadioGroup) {
  std::vector<SkinItem> items(5);
  items[0].kind = SkinItem::CheckBox;
  items[1].radioGroup = 1;
  items[1].on = true;
  items[2].radioGroup = 1;
  items[3].radioGroup = 2;
  items[3].on = true;
  applyClickState(items, 0);
  EXPECT_TRUE(items[0].on);
  applyClickState(items, 0);
  EXPECT_FALSE(items[0].on);
  applyClickState(items, 2);
  EXPECT_FALSE(items[1].on);
  EXPECT_TRUE(items[2].on);
  EXPECT_TRUE(items[3].on) << "another group is left alone";
  applyClickState(items, 4);  // no group: nothing changes
  EXPECT_FALSE(items[4].on);
  applyClickState(items, 9);  // out of range: ignored
}

// Rows of `image` that hold light (text) pixels right of x.
std::vector<int> lightRows(const QImage& image, int fromX) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = fromX; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) > 128) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

TEST(SkinItemPainting, CheckBoxLabelSplitsIntoTwoLinesTwentyFourPixelsApart) {
  for (const auto& [text, lines] :
       {std::pair{QStringLiteral("Angle\nsnapping"), 2}, std::pair{QStringLiteral("Angle snapping"), 1}}) {
    QImage image(400, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    SkinItem check = button({10, 10, 24, 24}, 6, art::CheckUnticked, art::CheckTicked);
    check.kind = SkinItem::CheckBox;
    check.text = text;
    check.textColour = 0xFEFEFEFE;
    QPainter painter(&image);
    paintItem(painter, check, false);
    painter.end();
    const std::vector<int> rows = lightRows(image, 10 + 24 + 10);
    ASSERT_FALSE(rows.empty());
    const auto inBand = [&](int top, int bottom) {
      return std::count_if(rows.begin(), rows.end(), [&](int y) { return y >= top && y < bottom; });
    };
    EXPECT_GT(inBand(10, 34), 5) << "first line beside the box";
    if (lines == 2) {
      EXPECT_GT(inBand(36, 58), 5) << "second line 24 pixels lower";
    } else {
      EXPECT_EQ(inBand(36, 80), 0);
    }
  }
}

// A window with two buttons, a check box and a disabled button, recording its clicks.
class TestWindow : public SkinWindow {
 public:
  TestWindow() : SkinWindow(art::MainBackground) {
    addItem(button({100, 100, 154, 49}, 1, art::ReportRateButton, art::ReportRateButtonOn));
    addItem(button({100, 200, 154, 49}, 2, 0));  // missing picture
    SkinItem disabled = button({100, 300, 154, 49}, 3, art::OtherButton, art::OtherButtonOn);
    disabled.disabled = true;
    addItem(disabled);
    SkinItem check = button({100, 400, 24, 24}, 9, art::CheckUnticked, art::CheckTicked);
    check.kind = SkinItem::CheckBox;
    check.text = QStringLiteral("Enable DPI / profile OSD");
    addItem(check);
    setDeviceConnected(true);
  }
  std::vector<int> clicks;

 protected:
  void onItemClicked(int index) override { clicks.push_back(index); }
};

class SkinWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  TestWindow window;
};

TEST_F(SkinWindowTest, PressAndReleaseOnTheSameItemDispatchesOnce) {
  QSignalSpy spy(&window, &SkinWindow::itemClicked);
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(170, 124));
  EXPECT_EQ(window.pressedIndex(), 0);
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(175, 126));
  EXPECT_EQ(window.clicks, std::vector<int>{0});
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
  EXPECT_EQ(window.pressedIndex(), -1);

  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(110, 410));  // the check box
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(120, 220));  // missing picture: by rectangle
  EXPECT_EQ(window.clicks, (std::vector<int>{0, 3, 1}));
}

TEST_F(SkinWindowTest, PressDraggedOffTheItemDispatchesNothing) {
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(170, 124));
  QTest::mouseMove(&window, QPoint(170, 224));
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(170, 224));  // released on item 1
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(170, 124));
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(600, 600));  // released on nothing
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(600, 600));    // pressed on nothing
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(170, 124));
  EXPECT_TRUE(window.clicks.empty());
}

TEST_F(SkinWindowTest, DisabledItemsAndItemsWithoutMouseDoNothing) {
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(170, 324));
  EXPECT_TRUE(window.clicks.empty());
  window.setDeviceConnected(false);
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(170, 124));
  EXPECT_TRUE(window.clicks.empty());
  window.item(0).alwaysShown = true;
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(170, 124));
  EXPECT_EQ(window.clicks, std::vector<int>{0});
}

TEST_F(SkinWindowTest, HoverFollowsThePointerAndChangesThePicture) {
  QTest::mouseMove(&window, QPoint(170, 124));
  EXPECT_EQ(window.hoverIndex(), 0);
  const QColor hovered = window.grab().toImage().pixelColor(180, 110);
  QTest::mouseMove(&window, QPoint(600, 600));
  EXPECT_EQ(window.hoverIndex(), -1);
  const QColor normal = window.grab().toImage().pixelColor(180, 110);
  EXPECT_GT(hovered.red() - hovered.green(), normal.red() - normal.green() + 40)
      << "the hover picture is the red selected button";
}

TEST_F(SkinWindowTest, MissingAndDisabledPicturesPaintTheirFallbacks) {
  const QImage frame = window.grab().toImage();
  const QColor missing = frame.pixelColor(120, 205);
  EXPECT_NEAR(missing.red(), 0xA6, 2);
  EXPECT_NEAR(missing.green(), 0xA6, 2);
  EXPECT_NEAR(missing.blue(), 0xA6, 2);
  window.item(2).disabled = false;
  window.update();
  const QColor enabled = window.grab().toImage().pixelColor(180, 320);
  EXPECT_LT(frame.pixelColor(180, 320).lightness(), enabled.lightness()) << "disabled items are dimmed";
}

}  // namespace
}  // namespace qkal::ui
