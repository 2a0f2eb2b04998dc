#include "platform/desktop/HostInput.h"

namespace qkal::platform {

namespace {

class NoScrollInjector final : public ScrollInjector {
 public:
  bool available() const override { return false; }
  bool scrollHorizontal(int) override { return false; }
};

}  // namespace

ScrollInjectorChoice chooseScrollInjector(Uinput& uinput,
                                          const std::function<std::unique_ptr<ScrollInjector>()>& fallback) {
  std::string why;
  if (auto injector = makeUinputScrollInjector(uinput, &why)) return {std::move(injector), "horizontal scroll: uinput"};
  auto other = fallback ? fallback() : nullptr;
  if (other && other->available()) return {std::move(other), "horizontal scroll: XTest (uinput: " + why + ")"};
  return {std::make_unique<NoScrollInjector>(),
          "horizontal scroll: unavailable (uinput: " + why + "; no X11 display with XTest)"};
}

std::unique_ptr<ScrollInjector> makeDesktopScrollInjector(const std::function<void(const std::string&)>& log) {
  ScrollInjectorChoice choice = chooseScrollInjector(*makeLibevdevUinput(), [] { return makeX11ScrollInjector(); });
  if (log) log(choice.description);
  return std::move(choice.injector);
}

TouchInjectorChoice chooseTouchInjector(Uinput& uinput, int width, int height) {
  std::string why;
  auto injector = makeUinputTouchInjector(uinput, width, height, &why);
  if (!injector) return {nullptr, "virtual touch: unavailable (uinput: " + why + ")"};
  return {std::move(injector), "virtual touch: uinput " + std::to_string(width) + "x" + std::to_string(height)};
}

}  // namespace qkal::platform
