#pragma once
// Which way the program's host input (horizontal scrolling, virtual touch) reaches the desktop.
// A uinput device works on X11 and on Wayland alike and is the first choice; when /dev/uinput
// cannot be opened, the scrolling falls back to XTest on an X11 desktop, and the virtual touch
// has no fallback (it is then not offered).
//
//   auto scroll = chooseScrollInjector(*makeLibevdevUinput(), [] { return makeX11ScrollInjector(); });
//   log(scroll.description);      // one line: what is in use, and why not uinput
//   auto injector = makeDesktopScrollInjector(log);   // the same for the real desktop
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/TouchInjector.h"
#include "platform/desktop/Uinput.h"

namespace qkal::platform {

struct ScrollInjectorChoice {
  std::unique_ptr<ScrollInjector> injector;  // never null; unavailable when neither way works
  std::string description;                   // "horizontal scroll: uinput" and the like
};

// The uinput injector when `uinput` creates its device, otherwise the one `fallback` makes (when
// that is available), otherwise an unavailable injector.
ScrollInjectorChoice chooseScrollInjector(Uinput& uinput,
                                          const std::function<std::unique_ptr<ScrollInjector>()>& fallback);

// The desktop's scroll injector: chooseScrollInjector over /dev/uinput (libevdev) and XTest on
// $DISPLAY; its one line goes to `log`.
std::unique_ptr<ScrollInjector> makeDesktopScrollInjector(const std::function<void(const std::string&)>& log);

struct TouchInjectorChoice {
  std::unique_ptr<TouchInjector> injector;  // null when no touch device can be created
  std::string description;                  // "virtual touch: uinput 1920x1080" and the like
};
TouchInjectorChoice chooseTouchInjector(Uinput& uinput, int width, int height);

}  // namespace qkal::platform
