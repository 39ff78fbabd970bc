// The toolbar's icons: each button of the main window shows an icon of the
// desktop's icon theme (Breeze when the desktop names none, or lacks the
// icon), or one of the workbench's own small icons where no theme icon says
// what the button does; its caption stays as its tooltip. A button never
// falls back to its text, which does not fit a toolbar button.
#pragma once

#include <QIcon>
#include <QString>

namespace shell {

// The icon theme looked in first when the desktop sets none (offscreen, a
// bare X session), and the one looked in when the desktop's theme lacks an
// icon.
inline constexpr const char* kToolIconTheme = "breeze";

// Makes the theme icons findable; done once, before the first icon.
void UseIconTheme();

// The icon of a toolbar button or File/Edit action by its component name
// ("EditCut1", "ToolButton14"); a null icon for a name without one.
QIcon ToolIcon(const QString& name);

}  // namespace shell
