// The toolbar's icons: each button of the main window shows an icon of the
// Breeze icon theme (the desktop's theme when Breeze is not installed), or
// one of the workbench's own small icons where no theme icon says what the
// button does; its caption stays as its tooltip. A button never falls back
// to its text, which does not fit a toolbar button.
#pragma once

#include <QIcon>
#include <QString>

namespace shell {

// The icon theme the toolbar is drawn with.
inline constexpr const char* kToolIconTheme = "breeze";

// Makes the theme icons findable; done once, before the first icon.
void UseIconTheme();

// The theme choice itself, whatever theme the desktop set.
void ChooseIconTheme();

// The icon of a toolbar button or File/Edit action by its component name
// ("EditCut1", "ToolButton14"); a null icon for a name without one.
QIcon ToolIcon(const QString& name);

}  // namespace shell
