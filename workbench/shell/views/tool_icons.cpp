#include "workbench/shell/views/tool_icons.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <array>

// The workbench's own icons live in a resource of this static library,
// which a program registers before use.
static void InitToolIconResources() { Q_INIT_RESOURCE(tool_icons); }

namespace shell {

namespace {

// Theme names first, in the order tried; then the own icon in the
// resource; then a style icon, which every style draws.
struct ToolIconSource {
  const char* name;
  std::array<const char*, 2> themeNames;
  const char* own;
  QStyle::StandardPixmap style;
};

constexpr ToolIconSource kToolIcons[] = {
    {"WizButton1", {"tools-wizard", nullptr}, nullptr, QStyle::SP_FileDialogNewFolder},
    {"FileNew1", {"document-new", nullptr}, nullptr, QStyle::SP_FileIcon},
    {"FileOpen1", {"document-open", nullptr}, nullptr, QStyle::SP_DialogOpenButton},
    {"FileSave1", {"document-save", nullptr}, nullptr, QStyle::SP_DialogSaveButton},
    {"EditCut1", {"edit-cut", nullptr}, nullptr, QStyle::SP_DialogDiscardButton},
    {"EditCopy1", {"edit-copy", nullptr}, nullptr, QStyle::SP_FileDialogContentsView},
    {"EditPaste1", {"edit-paste", nullptr}, nullptr, QStyle::SP_DialogApplyButton},
    {"FileMapperButton", {nullptr, nullptr}, "file-mapper", QStyle::SP_FileIcon},
    {"ToolButton14", {"media-playback-start", nullptr}, nullptr, QStyle::SP_MediaPlay},
    // Running one side of a scenario has no theme icon: a play mark beside
    // the side's letter says it.
    {"ToolButton16", {nullptr, nullptr}, "process-source", QStyle::SP_ArrowRight},
    {"ToolButton18", {nullptr, nullptr}, "process-target", QStyle::SP_ArrowRight},
    {"InsertButton", {"edit-table-insert-row-below", "list-add"}, nullptr, QStyle::SP_ArrowDown},
    {"DeleteButton", {"edit-table-delete-row", "list-remove"}, nullptr, QStyle::SP_TrashIcon},
    {"CopyButton", {"edit-duplicate", "edit-copy"}, nullptr, QStyle::SP_FileDialogDetailedView},
    {"PasteButton", {"edit-paste-in-place", "edit-paste"}, nullptr, QStyle::SP_DialogApplyButton},
    {"FindButton", {"edit-find", nullptr}, nullptr, QStyle::SP_FileDialogContentsView},
    {"FindNextButton", {"go-down-search", "go-down"}, nullptr, QStyle::SP_ArrowDown},
    {"ReplaceButton", {"edit-find-replace", nullptr}, nullptr, QStyle::SP_BrowserReload},
    {"TreeViewButton", {"view-list-tree", nullptr}, nullptr, QStyle::SP_FileDialogListView},
    {"ShowFButton", {"code-function", nullptr}, nullptr, QStyle::SP_FileDialogInfoView},
    {"ToolButton19", {nullptr, nullptr}, "load-destination-elements", QStyle::SP_ArrowDown},
    {"ToolButton20", {nullptr, nullptr}, "load-source-message", QStyle::SP_ArrowDown},
    {"RoutineButton", {"code-context", nullptr}, nullptr, QStyle::SP_FileDialogDetailedView},
    {"loadsegbutton", {nullptr, nullptr}, "load-segment", QStyle::SP_ArrowDown},
    {"SyntaxButton", {"tools-check-spelling", nullptr}, nullptr, QStyle::SP_DialogApplyButton},
    {"EvalButton", {"accessories-calculator", nullptr}, nullptr, QStyle::SP_ComputerIcon},
    {"XwizButton", {nullptr, nullptr}, "x12-wizard", QStyle::SP_FileDialogNewFolder},
    {"stdrefbutton", {nullptr, nullptr}, "standard-codes", QStyle::SP_FileDialogInfoView},
    {"patrefbutton", {nullptr, nullptr}, "pattern-codes", QStyle::SP_FileDialogInfoView},
    {"SQLButton", {nullptr, nullptr}, "sql-formulae", QStyle::SP_DriveHDIcon},
};

bool HasTheme(const QString& theme) {
  for (const QString& root : QIcon::themeSearchPaths()) {
    if (QDir(root + "/" + theme).exists("index.theme")) return true;
  }
  return false;
}

}  // namespace

void ChooseIconTheme() {
  // A session without a desktop may search no system folder at all.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& system : {QString("/usr/local/share/icons"), QString("/usr/share/icons")}) {
    if (!paths.contains(system)) paths << system;
  }
  QIcon::setThemeSearchPaths(paths);
  if (!HasTheme(kToolIconTheme)) return;
  // The toolbar's icon names are Breeze's, and a desktop theme's own set may
  // lack them (Adwaita keeps most action icons only in symbolic form); a
  // theme cannot be trusted to lend a missing icon from another one, so the
  // workbench draws with Breeze wherever it is installed.
  QIcon::setThemeName(kToolIconTheme);
  QIcon::setFallbackThemeName(kToolIconTheme);
}

void UseIconTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  InitToolIconResources();
  ChooseIconTheme();
}

QIcon ToolIcon(const QString& name) {
  UseIconTheme();
  for (const ToolIconSource& source : kToolIcons) {
    if (name != source.name) continue;
    for (const char* themeName : source.themeNames) {
      if (themeName != nullptr && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    }
    if (source.own != nullptr) return QIcon(QString(":/kalmora/tools/%1.png").arg(source.own));
    return QApplication::style()->standardIcon(source.style);
  }
  return {};
}

}  // namespace shell
