/*
 * Shows an HTML file in a dialog kept as a direct child of parent under the name HelpWindow. The
 * first call builds the dialog with a browser filling it; later calls find the dialog and its
 * browser by name and load the new page there. The window's title follows the page's own title,
 * else the file name.
 */
#include "workbench/shell/views/help_window.h"

#include <QDialog>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace shell {

bool ShowHelpWindow(QWidget* parent, const std::string& path) {
  const QString file = QString::fromLocal8Bit(path.c_str());
  // An unreadable file returns false before any window is made or changed.
  if (!QFileInfo(file).isReadable()) return false;
  auto* window = parent->findChild<QDialog*>("HelpWindow", Qt::FindDirectChildrenOnly);
  QTextBrowser* browser = nullptr;
  if (window == nullptr) {
    window = new QDialog(parent);
    window->setObjectName("HelpWindow");
    browser = new QTextBrowser(window);
    browser->setObjectName("HelpBrowser");
    // Links to other sites go to the desktop when it can; pages of the guide
    // itself stay here.
    browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->resize(820, 640);
  } else {
    browser = window->findChild<QTextBrowser*>("HelpBrowser");
  }
  // The page is loaded through an absolute file URL so links relative to it resolve.
  browser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
  const QString title = browser->documentTitle();
  window->setWindowTitle(title.isEmpty() ? QFileInfo(file).fileName() : title);
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace shell
