// The read-only schedule viewer window, "View Scheduler": the scheduler file
// in a grid, read again whenever the window is activated. The service's
// tray companion and the workbench each show their own.
#pragma once

#include <QDialog>
#include <QTableWidget>
#include <string>

#include "service/scheduler/schedule_view.h"

namespace schedule {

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

}  // namespace schedule
