// quorvel --tray: the companion of a desktop session, a notification icon
// with the menu "&View Scheduler" and "&Stop".
#pragma once

#include <QDialog>
#include <QTableWidget>
#include <string>

#include "service/scheduler/schedule_view.h"

namespace schedule {

// The read-only viewer window; it reloads the file whenever it is activated.
class ScheduleViewerWindow : public QDialog {
 public:
  explicit ScheduleViewerWindow(const std::string& path, QWidget* parent = nullptr);
  void Reload();
  const QTableWidget& grid() const { return *grid_; }

 protected:
  bool event(QEvent* e) override;

 private:
  ScheduleView view_;
  QTableWidget* grid_;
};

// Runs the companion until it is quit.
int RunTray(int argc, char** argv, const std::string& schedulerPath);

}  // namespace schedule
