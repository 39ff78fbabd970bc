#include "service/tray/tray.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "service/scheduler/unit_files.h"

namespace schedule {

ScheduleViewerWindow::ScheduleViewerWindow(const std::string& path, QWidget* parent)
    : QDialog(parent), view_(path), grid_(new QTableWidget(this)) {
  setWindowTitle(ScheduleView::kCaption);
  grid_->setColumnCount(kCellCount);
  QStringList titles;
  for (const char* title : ScheduleView::Titles()) titles << title;
  grid_->setHorizontalHeaderLabels(titles);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  resize(900, 400);
  Reload();
}

void ScheduleViewerWindow::Reload() {
  const std::string error = view_.Reload();
  if (!error.empty()) setWindowTitle(QString(ScheduleView::kCaption) + " - " + QString::fromLocal8Bit(error.c_str()));
  else setWindowTitle(ScheduleView::kCaption);
  const auto& rows = view_.rows();
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < kCellCount; ++c)
      // Cells are 8-bit bytes: shown as their Latin-1 characters.
      grid_->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(rows[r][c].data(),
                                                                    rows[r][c].size())));
}

bool ScheduleViewerWindow::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Reload();
  return QDialog::event(e);
}

int RunTray(int argc, char** argv, const std::string& schedulerPath) {
  QApplication app(argc, argv);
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
    app.quit();
  });
  QSystemTrayIcon icon(app.style()->standardIcon(QStyle::SP_ComputerIcon));
  icon.setToolTip("Quorvel Service");
  icon.setContextMenu(&menu);
  icon.show();
  return app.exec();
}

}  // namespace schedule
