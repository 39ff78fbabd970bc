// Screenshots of windows drawn offscreen, named after the form class and
// what it shows ("TMainForm-scenario-tree"), kept as build/screenshots/*.png.
// A window is pictured as a user first sees it: shown at its own size and
// laid out by the event loop, its toolbar included.
#pragma once

#include <QWidget>
#include <string>

namespace testing_support {

// Saves the window as <name>.png in the screenshot folder; false when it
// could not be written. A window not shown yet is shown for the picture
// and hidden again.
bool SaveScreenshot(QWidget& window, const std::string& name);

// Lets the event loop lay out and paint what is pending.
void SettleWindows();

}  // namespace testing_support
