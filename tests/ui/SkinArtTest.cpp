#include "ui/skin/ArtCatalog.h"
#include "ui/skin/MouseArt.h"
#include "ui/skin/SkinImage.h"

#include <gtest/gtest.h>

#include <set>

namespace qkal::ui {
namespace {

TEST(SkinArt, EveryArtNumberLoadsWithTheSizeOfTheTable) {
  ASSERT_GE(artNumbers().size(), 120u);
  for (int number : artNumbers()) {
    SCOPED_TRACE(number);
    const QImage image = skinImage(number);
    ASSERT_FALSE(image.isNull()) << artRole(number);
    EXPECT_EQ(image.size(), *artSize(number)) << artRole(number);
    // Opaque art is kept opaque (drawn as a copy), the rest premultiplied (blended).
    const bool opaque = !QImage(QStringLiteral(":/art/%1.png").arg(number)).hasAlphaChannel();
    EXPECT_EQ(image.format(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  }
}

TEST(SkinArt, NamedSizesOfTheLayouts) {
  const std::pair<int, QSize> fixed[] = {
      {art::MainBackground, {1024, 768}},
      {art::PanelOverlay, {1024, 768}},
      {art::SettingsBackground, {1024, 768}},
      {art::EditorBackground, {1024, 768}},
      {art::LiftButton, {154, 49}},
      {art::MacroButtonOn, {154, 49}},
      {art::SmallButton, {154, 45}},
      {art::SmallButtonOn, {154, 45}},
      {art::CloseNormal, {42, 42}},
      {art::MinimiseHover, {42, 42}},
      {art::CheckTicked, {24, 24}},
      {art::CheckUnticked, {24, 24}},
      {art::SliderKnob, {24, 24}},
      {art::SliderTrack, {120, 11}},
      {art::LevelPlate, {318, 67}},
      {art::LevelPlateCurrent, {318, 67}},
      {art::QKal10Mouse, {640, 400}},
      {art::QKal20MouseLit, {640, 400}},
      {art::QKal10ButtonGlow1, {640, 400}},
      {art::QKal20ButtonGlow1 + art::QKal20ButtonGlowCount - 1, {640, 400}},
      {art::KeyboardKeys, {1000, 316}},
      {art::KeyboardKeysLit, {1000, 316}},
      {art::LeftClick, {120, 120}},
      {art::AngleSnapping, {120, 120}},
  };
  for (const auto& [number, size] : fixed) {
    EXPECT_EQ(skinImage(number).size(), size) << number;
  }
}

TEST(SkinArt, UnknownNumbersGiveNoPicture) {
  for (int number : {0, -1, 128, 193, 468, 100000}) {
    EXPECT_TRUE(skinImage(number).isNull()) << number;
    EXPECT_FALSE(hasSkinImage(number)) << number;
  }
  EXPECT_TRUE(hasSkinImage(art::MainBackground));
}

TEST(SkinArt, CachedPictureSharesItsPixels) {
  const QImage a = skinImage(art::MainBackground);
  const QImage b = skinImage(art::MainBackground);
  EXPECT_EQ(a.constBits(), b.constBits());
  clearSkinImageCache();
  EXPECT_EQ(skinImage(art::MainBackground).size(), QSize(1024, 768));
}

TEST(SkinArt, ApplicationIconHasTheUsualSizes) {
  const QIcon icon = applicationIcon();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size)) << size;
  }
  // Decoded once: the window, its second icon setting and the notification icon share it.
  EXPECT_EQ(applicationIcon().cacheKey(), icon.cacheKey());
}

// Pixels with at least this alpha count as drawn; the mouse body is where the picture is almost
// opaque (its floor shadow stays below that).
constexpr int DrawnAlpha = 0x80;
constexpr int BodyAlpha = 0xC0;

struct ModelCase {
  MouseModel model;
  size_t buttons;
};

class MouseOverlays : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MouseOverlays, EachOverlayLightsOneButtonInsideTheMouseBody) {
  const MouseModelArt& art = mouseModelArt(GetParam().model);
  ASSERT_EQ(art.buttons.size(), GetParam().buttons);
  const QImage base = skinImage(art.picture).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(base.isNull());
  for (int variant : {art.pictureDimmed, art.pictureLit}) {
    EXPECT_EQ(skinImage(variant).size(), base.size()) << variant;
  }
  // how many overlays light each pixel
  std::vector<int> owners(static_cast<size_t>(base.width() * base.height()), 0);
  for (size_t k = 0; k < art.buttons.size(); ++k) {
    SCOPED_TRACE(testing::Message() << art.name << " UI button " << k << " (" << art.buttons[k].where << ")");
    const QImage overlay = skinImage(art.buttons[k].overlay).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(overlay.size(), base.size());
    const QRegion region = regionFromImage(overlay);
    ASSERT_FALSE(region.isEmpty());
    const QRect bounds = region.boundingRect();
    EXPECT_GE(bounds.width() * bounds.height(), 100) << "too small to click";
    int drawn = 0;
    int outside = 0;
    for (int y = 0; y < overlay.height(); ++y) {
      const auto* o = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(base.constScanLine(y));
      for (int x = 0; x < overlay.width(); ++x) {
        if (qAlpha(o[x]) < DrawnAlpha) continue;
        ++drawn;
        ++owners[static_cast<size_t>(y * base.width() + x)];
        if (qAlpha(b[x]) < BodyAlpha) ++outside;
      }
    }
    EXPECT_GE(drawn, 60);
    EXPECT_EQ(outside, 0) << "overlay pixels outside the mouse body";
    // the glow is red or cyan, never grey
    const QRgb centre = overlay.pixel(bounds.center());
    if (qAlpha(centre) >= DrawnAlpha) {
      EXPECT_TRUE(qRed(centre) > qGreen(centre) + 40 || qGreen(centre) > qRed(centre) + 40) << std::hex << centre;
    }
  }
  const int shared = static_cast<int>(std::count_if(owners.begin(), owners.end(), [](int n) { return n > 1; }));
  EXPECT_EQ(shared, 0) << "two overlays light the same pixel";
}

INSTANTIATE_TEST_SUITE_P(BothModels, MouseOverlays,
                         ::testing::Values(ModelCase{MouseModel::QKal10, 12}, ModelCase{MouseModel::QKal20, 18}));

TEST(SkinArt, OverlayNumbersCoverTheOverlayRangeOnce) {
  std::set<int> seen;
  for (MouseModel m : {MouseModel::QKal10, MouseModel::QKal20}) {
    for (const MouseButtonArt& b : mouseModelArt(m).buttons) {
      EXPECT_TRUE(seen.insert(b.overlay).second) << b.overlay;
    }
  }
  EXPECT_EQ(seen.size(), 30u);
  // One run of numbers: the Q-KAL10 glows, then the Q-KAL20 glows.
  EXPECT_EQ(*seen.begin(), art::QKal10ButtonGlow1);
  EXPECT_EQ(*seen.rbegin(), art::QKal10ButtonGlow1 + 29);
  EXPECT_EQ(mouseModelFor(0), MouseModel::QKal10);
  EXPECT_EQ(mouseModelFor(1), MouseModel::QKal20);
  EXPECT_EQ(mouseModelFor(2), MouseModel::QKal20);
}

}  // namespace
}  // namespace qkal::ui
