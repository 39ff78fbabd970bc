// The crosswalk editor as the main window opens it: the crosswalk chosen in
// the tree, the message folder, and the crosswalk list rebuilt once a save
// wrote a new file.
#include <QMetaObject>
#include <QStatusBar>

#include "platform/base/paths.h"
#include "workbench/editors/views/filters_form.h"
#include "workbench/shell/views/main_form.h"

namespace shell {

void TMainForm::RegisterCrosswalkEditor(editors::TBruleform* rules) {
  editors::CrosswalkEditorWiring wiring;
  wiring.prompt = &prompt_;
  wiring.frameWork = [this]() -> FrameWork& { return runs_->frameWork; };
  wiring.places = [this] {
    editors::CrosswalkPlaces places;
    places.messageDir = state_.TreeDirectory('M');
    places.messageFilter = state_.Filter(runner::DirectoryKind::Message);
    places.productWord = state_.ProductName;
    return places;
  };
  wiring.openPath = [this] {
    const std::string& name = state_.objectType.NodeName;
    if (state_.objectType.code != 'C' || name.empty()) return std::string();
    return base::JoinPath(state_.TreeDirectory('C'), name);
  };
  wiring.savedAs = [this](const std::string& name) {
    state_.LastCrossWalk = name;
    QMetaObject::invokeMethod(this, &TMainForm::CrossWalkButtonClick, Qt::QueuedConnection);
  };
  wiring.status = [this](const std::string& text) {
    statusBar()->showMessage(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  };
  wiring.rules = rules;
  editors::RegisterCrosswalkEditor(editors_, std::move(wiring));
}

}  // namespace shell
