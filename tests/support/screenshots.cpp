#include "tests/support/screenshots.h"

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <filesystem>

namespace testing_support {

void SettleWindows() {
  // Layouts post their requests; a request may post another one level up.
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    // A closed window goes as it would in the program's own event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

bool SaveScreenshot(QWidget& window, const std::string& name) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  const std::string path = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
  const bool shown = window.isVisible();
  if (!shown && window.isWindow()) window.show();
  SettleWindows();
  if (QLayout* layout = window.layout()) layout->activate();
  const bool saved = window.grab().save(QString::fromStdString(path));
  if (!shown && window.isWindow()) window.hide();
  return saved;
}

}  // namespace testing_support
