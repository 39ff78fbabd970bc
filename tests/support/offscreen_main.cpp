// The main of window tests: GoogleTest inside a QApplication, on the
// offscreen platform unless the environment chose another. The offscreen
// screen is as large as a desktop's (1600x1000), so a maximised window is
// pictured at the size a user sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// The offscreen platform's screen, described in a file it reads at start.
// One file per test process, removed once the application has read it.
QString ScreenFile() {
  return QDir::temp().filePath(QString("kalmora-offscreen-screen-%1.json").arg(getpid()));
}

QByteArray OffscreenWithDesktopScreen() {
  const QString path = ScreenFile();
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600,)"
               R"( "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    return "offscreen:configfile=" + path.toLocal8Bit();
  }
  return "offscreen";
}

}  // namespace

int main(int argc, char** argv) {
  // No display needed, also when the tests are listed.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    qputenv("QT_QPA_PLATFORM", OffscreenWithDesktopScreen());
  }
  QApplication app(argc, argv);
  QFile::remove(ScreenFile());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
