#include "service/tray/tray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStyle>
#include <QSystemTrayIcon>

#include "service/scheduler/unit_files.h"
#include "service/viewer/schedule_viewer_window.h"

namespace schedule {

// Runs a Qt notification-area companion. Its menu opens the modal schedule viewer, or stops the
// service through systemctl and then quits. It returns 1 without an icon when the desktop has no
// tray.
int RunTray(int argc, char** argv, const std::string& schedulerPath) {
  QApplication app(argc, argv);
  // Closing the viewer dialog must not end the application, which lives on through its icon.
  app.setQuitOnLastWindowClosed(false);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    QMessageBox::critical(nullptr, "Quorvel Service", "This desktop has no notification area.");
    return 1;
  }
  ScheduleViewerWindow viewer(schedulerPath);
  QMenu menu;
  QObject::connect(menu.addAction("&View Scheduler"), &QAction::triggered,
                   [&] { viewer.exec(); });
  menu.addSeparator();
  QObject::connect(menu.addAction("&Stop"), &QAction::triggered, [&] {
    // polkit lets the service's group stop the unit; the companion goes
    // with it.
    QProcess::execute("systemctl", {"stop", kUnitName});
    // The companion quits whatever exit status systemctl returns.
    app.quit();
  });
  QSystemTrayIcon icon(app.style()->standardIcon(QStyle::SP_ComputerIcon));
  icon.setToolTip("Quorvel Service");
  icon.setContextMenu(&menu);
  icon.show();
  return app.exec();
}

}  // namespace schedule
