// The main of window tests: GoogleTest inside a QApplication, on the
// offscreen platform unless the environment chose another.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // No display needed, also when the tests are listed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
