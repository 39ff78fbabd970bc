/*
 * Finds or makes the scheduling tool windows by class name. Each new window is parented to the
 * main window, so a later call can find it again among the main window's direct children.
 */
#include "workbench/shell/views/schedule_windows.h"

#include <QDialog>

#include "service/viewer/schedule_viewer_window.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/requeue_form.h"
#include "workbench/shell/views/schedule_editor_form.h"

namespace shell {

QWidget* ScheduleWindow(TMainForm& main, std::string_view className) {
  const QString name =
      QString::fromLatin1(className.data(), static_cast<qsizetype>(className.size()));
  // A direct child dialog whose object name equals the class name is reused; TSchedulerForm sets
  // exactly that name on itself.
  if (auto* made = main.findChild<QDialog*>(name, Qt::FindDirectChildrenOnly)) return made;
  MainFormState& state = main.state();
  if (className == "TSchedulerForm") {
    return new TSchedulerForm(state, state.prompt(), state.clock(), SchedulerFileOf(state), &main);
  }
  if (className == "TViewScheduler") {
    return new schedule::ScheduleViewerWindow(SchedulerFileOf(state), &main);
  }
  if (className == "TRestore_prcessed") return new TRestore_prcessed(state, state.prompt(), &main);
  return nullptr;
}

bool ShowScheduleWindow(TMainForm& main, std::string_view className) {
  // qobject_cast gives null for a window that is not a QDialog, and that case is reported as not
  // shown.
  auto* window = qobject_cast<QDialog*>(ScheduleWindow(main, className));
  if (window == nullptr) return false;
  // exec blocks until the window closes. The window is not deleted, so the next call finds it
  // again.
  window->exec();
  return true;
}

}  // namespace shell
