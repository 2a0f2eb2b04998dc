// The uinput scroll and touch devices through the fake uinput layer (what they declare, the
// frames they write), the choice between uinput and XTest, and libevdev against the machine's
// /dev/uinput (only where that node is writable).
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/desktop/HostInput.h"
#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/TouchInjector.h"
#include "platform/desktop/Uinput.h"

namespace qkal::platform {
namespace {

using Frame = std::vector<InputEvent>;

// The events cut into frames at each SYN_REPORT; events after the last one form no frame.
std::vector<Frame> framesOf(const std::vector<InputEvent>& events) {
  std::vector<Frame> frames;
  Frame open;
  for (const InputEvent& e : events) {
    if (e.type == EV_SYN && e.code == SYN_REPORT) {
      frames.push_back(open);
      open.clear();
    } else {
      open.push_back(e);
    }
  }
  EXPECT_TRUE(open.empty()) << "events after the last SYN_REPORT";
  return frames;
}

TEST(UinputScroll, DeclaresAWheelMouseAndWritesOneFramePerDetent) {
  FakeUinput uinput;
  std::string error;
  auto injector = makeUinputScrollInjector(uinput, &error);
  ASSERT_TRUE(injector) << error;
  EXPECT_TRUE(injector->available());
  ASSERT_EQ(uinput.created().size(), 1u);
  const UinputDeviceSpec spec = uinput.created()[0];
  for (auto [type, code] : std::vector<std::pair<uint16_t, uint16_t>>{
           {EV_REL, REL_HWHEEL}, {EV_REL, REL_HWHEEL_HI_RES}, {EV_REL, REL_X}, {EV_REL, REL_Y}, {EV_KEY, BTN_LEFT}})
    EXPECT_TRUE(spec.offers(type, code)) << type << "/" << code;

  struct Case {
    int steps;
    size_t frames;
    int32_t detent;
  };
  for (const Case c : {Case{-2, 2, -1}, Case{3, 3, 1}, Case{1, 1, 1}}) {
    SCOPED_TRACE(c.steps);
    const size_t before = uinput.events().size();
    ASSERT_TRUE(injector->scrollHorizontal(c.steps));
    const std::vector<InputEvent> all = uinput.events();
    const auto frames = framesOf({all.begin() + static_cast<std::ptrdiff_t>(before), all.end()});
    ASSERT_EQ(frames.size(), c.frames);
    for (const Frame& f : frames)
      EXPECT_EQ(f, (Frame{{EV_REL, REL_HWHEEL, c.detent}, {EV_REL, REL_HWHEEL_HI_RES, 120 * c.detent}}));
  }
  const size_t before = uinput.events().size();
  EXPECT_TRUE(injector->scrollHorizontal(0));
  EXPECT_EQ(uinput.events().size(), before);

  injector.reset();
  EXPECT_EQ(uinput.live(), 0) << "the device stays after its injector";
}

TEST(UinputTouch, DeclaresADirectScreenSizedSingleContactDevice) {
  FakeUinput uinput;
  std::string error;
  auto injector = makeUinputTouchInjector(uinput, 1920, 1080, &error);
  ASSERT_TRUE(injector) << error;
  const UinputDeviceSpec spec = uinput.created().at(0);
  EXPECT_EQ(spec.properties, std::vector<unsigned>{INPUT_PROP_DIRECT});
  EXPECT_TRUE(spec.offers(EV_KEY, BTN_TOUCH));
  EXPECT_TRUE(spec.offers(EV_KEY, BTN_TOOL_FINGER));
  for (uint16_t code : {ABS_X, ABS_MT_POSITION_X}) {
    ASSERT_NE(spec.axis(code), nullptr) << code;
    EXPECT_EQ(*spec.axis(code), (AbsAxis{code, 0, 1919, 0}));
  }
  for (uint16_t code : {ABS_Y, ABS_MT_POSITION_Y}) {
    ASSERT_NE(spec.axis(code), nullptr) << code;
    EXPECT_EQ(*spec.axis(code), (AbsAxis{code, 0, 1079, 0}));
  }
  ASSERT_NE(spec.axis(ABS_MT_SLOT), nullptr);
  EXPECT_EQ(spec.axis(ABS_MT_SLOT)->maximum, 0) << "one contact";
  EXPECT_NE(spec.axis(ABS_MT_TRACKING_ID), nullptr);

  std::string why;
  EXPECT_EQ(makeUinputTouchInjector(uinput, 0, 1080, &why), nullptr);
  EXPECT_FALSE(why.empty());
}

TEST(UinputTouch, TheGesturePhasesAsEvdevFrames) {
  FakeUinput uinput;
  std::string error;
  auto injector = makeUinputTouchInjector(uinput, 800, 600, &error);
  ASSERT_TRUE(injector) << error;
  for (int contact = 0; contact < 2; ++contact) {
    ASSERT_TRUE(injector->inject(TouchPhase::Hover, 10, 20));
    ASSERT_TRUE(injector->inject(TouchPhase::Down, 10, 20));
    ASSERT_TRUE(injector->inject(TouchPhase::Drag, 900, -5));  // off the screen: held at its border
    ASSERT_TRUE(injector->inject(TouchPhase::Up, 799, 0));
    ASSERT_TRUE(injector->inject(TouchPhase::Leave, 799, 0));
  }
  const auto frames = framesOf(uinput.events());
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_EQ(frames[0], (Frame{{EV_ABS, ABS_X, 10}, {EV_ABS, ABS_Y, 20}, {EV_KEY, BTN_TOOL_FINGER, 1}}));
  const Frame& down = frames[1];
  ASSERT_EQ(down.size(), 8u);
  EXPECT_EQ(down[0], (InputEvent{EV_ABS, ABS_MT_SLOT, 0}));
  EXPECT_EQ(down[1].code, ABS_MT_TRACKING_ID);
  EXPECT_GE(down[1].value, 0);
  EXPECT_NE(std::find(down.begin(), down.end(), InputEvent{EV_ABS, ABS_MT_POSITION_X, 10}), down.end());
  EXPECT_NE(std::find(down.begin(), down.end(), InputEvent{EV_ABS, ABS_MT_POSITION_Y, 20}), down.end());
  EXPECT_NE(std::find(down.begin(), down.end(), InputEvent{EV_KEY, BTN_TOUCH, 1}), down.end());
  EXPECT_EQ(frames[2], (Frame{{EV_ABS, ABS_MT_SLOT, 0},
                              {EV_ABS, ABS_MT_POSITION_X, 799},
                              {EV_ABS, ABS_MT_POSITION_Y, 0},
                              {EV_ABS, ABS_X, 799},
                              {EV_ABS, ABS_Y, 0}}));
  EXPECT_EQ(frames[3], (Frame{{EV_ABS, ABS_MT_SLOT, 0}, {EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}}));
  EXPECT_EQ(frames[4], (Frame{{EV_KEY, BTN_TOOL_FINGER, 0}}));
  // A new contact gets a tracking ID of its own.
  EXPECT_EQ(frames[6][1].code, ABS_MT_TRACKING_ID);
  EXPECT_NE(frames[6][1].value, down[1].value);
}

TEST(HostInputChoice, UinputFirstThenXTestThenNothing) {
  struct Case {
    const char* name;
    bool uinputWorks;
    bool xtestPresent;
    bool expectUinput;
    bool expectAvailable;
    std::vector<std::string> lineHas;
  };
  const std::vector<Case> cases = {
      {"uinput works: uinput, XTest not even opened", true, true, true, true, {"horizontal scroll: uinput"}},
      {"uinput refused on X11: XTest, with the reason",
       false,
       true,
       false,
       true,
       {"horizontal scroll: XTest", "uinput: Permission denied"}},
      {"uinput refused without X11: nothing",
       false,
       false,
       false,
       false,
       {"horizontal scroll: unavailable", "uinput: Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUinput uinput;
    uinput.refuse = !c.uinputWorks;
    FakeScrollInjector* xtest = nullptr;
    int fallbacks = 0;
    auto choice = chooseScrollInjector(uinput, [&] {
      ++fallbacks;
      auto fake = std::make_unique<FakeScrollInjector>();
      fake->present = c.xtestPresent;
      xtest = fake.get();
      return fake;
    });
    ASSERT_TRUE(choice.injector);
    EXPECT_EQ(choice.injector->available(), c.expectAvailable);
    for (const std::string& part : c.lineHas)
      EXPECT_NE(choice.description.find(part), std::string::npos) << choice.description;
    EXPECT_EQ(choice.description.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(fallbacks, c.expectUinput ? 0 : 1);
    EXPECT_EQ(uinput.created().size(), c.expectUinput ? 1u : 0u);
    if (!c.expectAvailable) continue;
    ASSERT_TRUE(choice.injector->scrollHorizontal(1));
    if (c.expectUinput) {
      EXPECT_FALSE(uinput.events().empty());
    } else {
      ASSERT_NE(xtest, nullptr);
      EXPECT_EQ(xtest->calls(), std::vector<int>{1});
    }
  }
}

TEST(HostInputChoice, TouchOnlyThroughUinput) {
  FakeUinput uinput;
  auto touch = chooseTouchInjector(uinput, 1280, 1024);
  ASSERT_TRUE(touch.injector);
  EXPECT_EQ(touch.description, "virtual touch: uinput 1280x1024");
  uinput.refuse = true;
  auto none = chooseTouchInjector(uinput, 1280, 1024);
  EXPECT_EQ(none.injector, nullptr);
  EXPECT_EQ(none.description, "virtual touch: unavailable (uinput: Permission denied)");
}

bool uinputWritable() { return ::access("/dev/uinput", W_OK) == 0; }

TEST(LibevdevUinput, RefusesWithTheReasonWhenUinputCannotBeOpened) {
  if (uinputWritable()) GTEST_SKIP() << "/dev/uinput is writable here; the refusal needs a machine without it";
  auto uinput = makeLibevdevUinput();
  std::string error;
  EXPECT_EQ(makeUinputScrollInjector(*uinput, &error), nullptr);
  EXPECT_EQ(error.rfind("/dev/uinput: ", 0), 0u) << error;
  error.clear();
  EXPECT_EQ(makeUinputTouchInjector(*uinput, 1280, 1024, &error), nullptr);
  EXPECT_EQ(error.rfind("/dev/uinput: ", 0), 0u) << error;
}

TEST(LibevdevUinput, CreatesBothDevicesWhereUinputIsWritable) {
  if (!uinputWritable()) GTEST_SKIP() << "no writable /dev/uinput: the real devices need that node";
  auto uinput = makeLibevdevUinput();
  std::string error;
  auto scroll = makeUinputScrollInjector(*uinput, &error);
  ASSERT_TRUE(scroll) << error;
  EXPECT_TRUE(scroll->scrollHorizontal(1));
  auto touch = makeUinputTouchInjector(*uinput, 1280, 1024, &error);
  ASSERT_TRUE(touch) << error;
  EXPECT_TRUE(touch->inject(TouchPhase::Hover, 5, 5));
  EXPECT_TRUE(touch->inject(TouchPhase::Leave, 5, 5));
}

}  // namespace
}  // namespace qkal::platform
