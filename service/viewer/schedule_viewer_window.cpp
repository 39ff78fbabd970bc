/*
 * Shows a ScheduleView in a read-only QDialog grid. The constructor sets the column titles from
 * ScheduleView and does a first load. Reload refills every cell from the view's rows and reports
 * any reading problem in the window title. The event override calls Reload on each window
 * activation, so the grid follows the file while the dialog stays open.
 */
#include "service/viewer/schedule_viewer_window.h"

#include <QEvent>
#include <QHeaderView>
#include <QVBoxLayout>

namespace schedule {

ScheduleViewerWindow::ScheduleViewerWindow(const std::string& path, QWidget* parent)
    : QDialog(parent), view_(path), grid_(new QTableWidget(this)) {
  setWindowTitle(ScheduleView::kCaption);
  setObjectName("TViewScheduler");
  grid_->setObjectName("StringGrid1");
  grid_->setColumnCount(kCellCount);
  QStringList titles;
  for (const char* title : ScheduleView::Titles()) titles << title;
  grid_->setHorizontalHeaderLabels(titles);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // No edit triggers, so the grid can only be read and selected by rows.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->setWordWrap(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  resize(900, 400);
  Reload();
}

void ScheduleViewerWindow::Reload() {
  const std::string error = view_.Reload();
  // On failure the message goes into the title, and the rows kept by the view are still redrawn
  // below.
  if (!error.empty())
    setWindowTitle(QString(ScheduleView::kCaption) + " - " + QString::fromLocal8Bit(error.c_str()));
  else
    setWindowTitle(ScheduleView::kCaption);
  const auto& rows = view_.rows();
  // Setting the row count also drops grid rows left over from a longer earlier reading.
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < kCellCount; ++c)
      // Cells are 8-bit bytes: shown as their Latin-1 characters.
      grid_->setItem(
          r, c, new QTableWidgetItem(QString::fromLatin1(rows[r][c].data(), rows[r][c].size())));
  // Paths are read whole, not cut to a default width.
  grid_->resizeColumnsToContents();
}

bool ScheduleViewerWindow::event(QEvent* e) {
  // Reload runs before the base class handles activation, and on every activation, including the
  // first showing.
  if (e->type() == QEvent::WindowActivate) Reload();
  return QDialog::event(e);
}

}  // namespace schedule
