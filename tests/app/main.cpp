#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

// One QApplication for the whole run (offscreen platform, set by the test's environment).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
