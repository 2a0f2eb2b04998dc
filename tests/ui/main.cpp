#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

// The user-interface tests need one QApplication for the whole run (offscreen platform, set by
// the test's environment).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
