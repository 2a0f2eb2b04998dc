#pragma once
// Input into an X server through XTest, from a connection of its own. Kept apart so that the
// tests that use it do not see Xlib's macros (None, Bool, Status).
#include <string>

namespace qkal::test {

class XTestTypist {
 public:
  explicit XTestTypist(const std::string& display);
  ~XTestTypist();
  XTestTypist(const XTestTypist&) = delete;
  XTestTypist& operator=(const XTestTypist&) = delete;

  bool connected() const { return display_ != nullptr; }
  void moveTo(int x, int y);
  void tapKey(unsigned keycode);  // an X keycode: the Linux key code + 8
  void click(unsigned button);    // an X button: 1 left, 2 middle, 3 right, 4/5 wheel, 8 back, 9 forward
  // Waits until the server has processed everything sent so far.
  void sync();

 private:
  void* display_ = nullptr;
};

}  // namespace qkal::test
