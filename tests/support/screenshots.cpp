#include "tests/support/screenshots.h"

#include <QPixmap>
#include <filesystem>

namespace testing_support {

bool SaveScreenshot(QWidget& window, const std::string& name) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  const std::string path = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
  return window.grab().save(QString::fromStdString(path));
}

}  // namespace testing_support
