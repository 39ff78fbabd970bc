// The user guide in a window of kalmora itself: where the desktop has no
// program for HTML pages (a server without a browser, a bare X session),
// Help still shows the guide.
#pragma once

#include <QWidget>
#include <string>

namespace shell {

// Shows the HTML page in the help window, one per parent, made when
// missing; false when the file cannot be read.
bool ShowHelpWindow(QWidget* parent, const std::string& path);

}  // namespace shell
