// Screenshots of windows drawn offscreen, named after the form class and
// what it shows ("TMainForm-scenario-tree"), kept as build/screenshots/*.png.
#pragma once

#include <QWidget>
#include <string>

namespace testing_support {

// Saves the window as <name>.png in the screenshot folder; false when it
// could not be written.
bool SaveScreenshot(QWidget& window, const std::string& name);

}  // namespace testing_support
