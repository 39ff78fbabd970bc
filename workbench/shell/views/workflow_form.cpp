/*
 * Draws the workflow setup model as a tree (one root, its workflows and each workflow's scenarios)
 * and passes combo, tree, menu and button events to it. Each item stores its workflow and scenario
 * indexes in two data roles, -1 where there is none. RefOf reads them back and Item finds the item
 * again, so model and view exchange WorkflowNodeRef values rather than item pointers. Each change
 * to the tree's structure ends in Draw, which rebuilds the tree while drawing_ is set so that its
 * itemChanged signals are not taken as edits.
 */
#include "workbench/shell/views/workflow_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace shell {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

constexpr int kWorkflowRole = Qt::UserRole;
constexpr int kScenarioRole = Qt::UserRole + 1;

}  // namespace

Tworkflow::Tworkflow(MainFormState& state, Prompt& prompt, const std::string& program,
                     QWidget* parent)
    : QDialog(parent),
      starter_(program, state.HomeDir),
      setup_(state, prompt, starter_, state.clock()) {
  setObjectName("workflow");
  setWindowTitle("Workflow Setup");
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel("Select and Add Scenario to Workflow", this);
  combo_ = new QComboBox(this);
  combo_->setObjectName("ComboBox1");
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("TreeView1");
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  execute_ = new QPushButton("Execute Workflow", this);
  execute_->setObjectName("BitBtn1");
  execute_->setDefault(true);
  layout->addWidget(label);
  layout->addWidget(combo_);
  layout->addWidget(tree_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(execute_);
  layout->addLayout(buttons);

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  connect(popup_->addAction("New Workflow"), &QAction::triggered, this,
          &Tworkflow::NewWorkflow1Click);
  connect(popup_->addAction("Delete Workflow"), &QAction::triggered, this,
          &Tworkflow::DeleteWorkflow1Click);
  connect(popup_->addAction("Delete Scenario"), &QAction::triggered, this,
          &Tworkflow::DeleteScenario1Click);
  connect(popup_->addAction("Rename Workflow"), &QAction::triggered, this,
          &Tworkflow::RenameWorkflow1Click);

  // Entering the combo lists the scenario files afresh; a choice adds.
  combo_->installEventFilter(this);
  // activated fires only when the user picks an item, so the clearing and the index reset in
  // ComboBox1Enter add nothing.
  connect(combo_, &QComboBox::activated, this,
          [this](int index) { ComboBox1Change(combo_->itemText(index)); });
  connect(tree_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { TreeView1Click(item); });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, &Tworkflow::PopupMenu1Popup);
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (drawing_) return;
    // The ref is captured, not the item pointer, and found again through Item after the delay,
    // since the redraw that can follow a rename replaces every item.
    const WorkflowNodeRef node = RefOf(item);
    setup_.NodeEdited(node, item->text(0).toStdString());
    // Leaving the edit is the click that completes the rename, once the
    // editor is done with the item the tree is about to drop.
    QTimer::singleShot(0, this, [this, node] { TreeView1Click(Item(node)); });
  });
  connect(execute_, &QPushButton::clicked, this, &Tworkflow::BitBtn1Click);
  // Fills the combo once at construction; each later focus on it refills it.
  ComboBox1Enter();
}

void Tworkflow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

bool Tworkflow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == combo_ && event->type() == QEvent::FocusIn) ComboBox1Enter();
  return QDialog::eventFilter(watched, event);
}

// The root stores -1/-1, a workflow stores w/-1 and a scenario stores w/s. A null item gives a
// default ref.
WorkflowNodeRef Tworkflow::RefOf(const QTreeWidgetItem* item) const {
  if (item == nullptr) return {};
  return {item->data(0, kWorkflowRole).toInt(), item->data(0, kScenarioRole).toInt()};
}

// Falls back upward: an out-of-range workflow gives the root, and an out-of-range scenario gives
// its workflow. For example, {1, 5}, where workflow 1 has two scenarios, returns workflow 1's
// item. An empty tree gives null.
QTreeWidgetItem* Tworkflow::Item(WorkflowNodeRef node) const {
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  if (root == nullptr || node.workflow < 0 || node.workflow >= root->childCount()) return root;
  QTreeWidgetItem* workflow = root->child(node.workflow);
  if (node.scenario < 0 || node.scenario >= workflow->childCount()) return workflow;
  return workflow->child(node.scenario);
}

void Tworkflow::Draw() {
  // Clearing and adding items fire itemChanged, which the handler ignores while drawing_ is set.
  drawing_ = true;
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, {Text(std::string(kWorkflowsRoot))});
  root->setData(0, kWorkflowRole, -1);
  root->setData(0, kScenarioRole, -1);
  const auto& workflows = setup_.Workflows();
  for (std::size_t w = 0; w < workflows.size(); ++w) {
    auto* node = new QTreeWidgetItem(root, {Text(workflows[w].text)});
    node->setData(0, kWorkflowRole, static_cast<int>(w));
    node->setData(0, kScenarioRole, -1);
    for (std::size_t s = 0; s < workflows[w].scenarios.size(); ++s) {
      auto* line = new QTreeWidgetItem(node, {Text(workflows[w].scenarios[s])});
      line->setData(0, kWorkflowRole, static_cast<int>(w));
      line->setData(0, kScenarioRole, static_cast<int>(s));
    }
  }
  tree_->expandAll();
  // The current item is restored from the model's selection, since clear dropped it.
  tree_->setCurrentItem(Item(setup_.selected));
  drawing_ = false;
}

void Tworkflow::FormActivate() {
  setup_.FormActivate();
  Draw();
}

void Tworkflow::ComboBox1Enter() {
  combo_->clear();
  for (const std::string& name : setup_.ComboBox1Enter()) combo_->addItem(Text(name));
  combo_->setCurrentIndex(-1);
}

void Tworkflow::ComboBox1Change(const QString& name) {
  setup_.ComboBox1Change(name.toStdString());
  Draw();
}

void Tworkflow::TreeView1Click(QTreeWidgetItem* item) {
  // A non-empty RenameFrom before the click and an empty one after mean that this click finished a
  // rename. Only then is the tree redrawn to show the model's names.
  const bool renaming = !setup_.RenameFrom.empty();
  setup_.TreeView1Click(RefOf(item));
  if (renaming && setup_.RenameFrom.empty()) Draw();
}

void Tworkflow::PopupMenu1Popup(const QPoint& at) {
  // A right-click on an item selects it in both tree and model. A click on empty space keeps the
  // previous selection.
  if (QTreeWidgetItem* item = tree_->itemAt(at)) {
    tree_->setCurrentItem(item);
    setup_.selected = RefOf(item);
  }
  const std::vector<std::string_view> shown = setup_.PopupMenu1Popup();
  for (QAction* action : popup_->actions()) {
    const std::string text = action->text().toStdString();
    // An action is shown only when its caption exactly matches one of the texts the model lists.
    action->setVisible(std::find(shown.begin(), shown.end(), text) != shown.end());
  }
  popup_->popup(tree_->viewport()->mapToGlobal(at));
}

void Tworkflow::NewWorkflow1Click() {
  setup_.NewWorkflow1Click();
  Draw();
}

void Tworkflow::DeleteWorkflow1Click() {
  setup_.DeleteWorkflow1Click();
  Draw();
}

void Tworkflow::DeleteScenario1Click() {
  setup_.DeleteScenario1Click();
  Draw();
}

void Tworkflow::RenameWorkflow1Click() {
  setup_.RenameWorkflow1Click();
  // When the model does not start an edit, Editing is false and no editor opens.
  if (!setup_.Editing) return;
  QTreeWidgetItem* item = Item(setup_.selected);
  // Changing flags fires itemChanged too, so drawing_ keeps it from being read as a rename.
  drawing_ = true;
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  drawing_ = false;
  tree_->editItem(item, 0);
}

void Tworkflow::BitBtn1Click() {
  // The current item is read at click time, so a selection made with the keyboard, which fires no
  // itemClicked, is still the one executed.
  if (QTreeWidgetItem* item = tree_->currentItem()) setup_.selected = RefOf(item);
  setup_.BitBtn1Click();
}

}  // namespace shell
