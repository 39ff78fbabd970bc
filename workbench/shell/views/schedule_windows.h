// The main window's scheduling tools: the schedule editor, the schedule
// viewer (the service's own viewer window) and the re-queue window. Each is
// made once, the first time the main window asks for it, and kept as its
// child, so what a window holds lasts from one opening to the next.
#pragma once

#include <QWidget>
#include <string_view>

namespace shell {

class TMainForm;

// The tool window of this class, made when missing; null for any other
// class.
QWidget* ScheduleWindow(TMainForm& main, std::string_view className);

// Shows the tool window of this class modally; false for any other class.
bool ShowScheduleWindow(TMainForm& main, std::string_view className);

}  // namespace shell
