/*
 * Builds an editor window from a FormLayout's list of controls and keeps its widgets and a
 * FormModel in step. BuildPage lays out one page path and recurses through each page control into
 * its child pages; BuildControl makes each widget and connects its change signal to Push, which
 * writes the widget's value into the model. Pull goes the other way and refills every widget from
 * the model, with pulling_ set so the signals it fires are not written back. Widgets are kept by
 * control name and page controls by page path, so Pull, ShowPage and ChooseItem can find them
 * again.
 */
#include "workbench/shell/views/layout_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

#include "workbench/shell/model/form_layouts.h"

namespace shell {

namespace {

// Layout and model strings are local 8-bit bytes; Text and Bytes convert in each direction.
QString Text(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

constexpr QChar kPageSeparator = '>';
const QColor kFixedCell(0xE0, 0xE0, 0xE0);

// The pages directly inside path, in the order the layout first names them.
QStringList ChildPages(const FormLayout& layout, const QString& path) {
  QStringList children;
  // The root page has an empty path and no prefix, so every named page lies under it.
  const QString prefix = path.isEmpty() ? QString() : path + kPageSeparator;
  for (const ControlLayout& entry : layout.controls) {
    const QString page = Text(entry.page);
    // Pages outside the prefix are skipped, and so is the page itself.
    if (!page.startsWith(prefix) || page == path) continue;
    const QString child = page.mid(prefix.size()).section(kPageSeparator, 0, 0);
    // Keeps first-seen order and drops repeats, since many controls stand on the same page.
    if (!children.contains(child)) children << child;
  }
  return children;
}

}  // namespace

LayoutForm::LayoutForm(const FormLayout& layout, FormModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  // Without a caller's model the form makes one from the same layout and owns it; model_ then
  // points into ownModel_.
  if (model_ == nullptr) {
    ownModel_ = std::make_unique<FormModel>(layout);
    model_ = ownModel_.get();
  }
  setObjectName(Text(layout.className));
  setWindowTitle(Text(layout.caption));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  // The whole window is the root page, whose BuildPage call builds every nested page too.
  outer->addWidget(BuildPage(QString()));
  resize(780, 600);
  // Pull comes after every widget exists, so widgets_ has an entry for each control it reads.
  Pull();
}

LayoutForm::~LayoutForm() = default;

QWidget* LayoutForm::BuildPage(const QString& path) {
  const FormLayout& layout = model_->layout();
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* grid = new QGridLayout;
  // Column 1 holds the fields and takes the spare width; column 0 takes labels, and buttons start
  // at column 2.
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  // Group boxes are made on first use and kept by group name. Each box has its own row counter, so
  // its controls stack inside it, while the page grid moves on by one row per box.
  std::map<std::string_view, QGridLayout*> groups;
  std::map<QGridLayout*, int> groupRows;
  int row = 0;
  // Grids and memos take the height the window gains; the fields stay as
  // tall as they are.
  bool grows = false;
  for (const ControlLayout& entry : layout.controls) {
    if (Text(entry.page) != path) continue;
    QGridLayout* target = grid;
    int* targetRow = &row;
    if (!entry.group.empty()) {
      auto found = groups.find(entry.group);
      if (found == groups.end()) {
        auto* box = new QGroupBox(Text(entry.group), page);
        auto* boxGrid = new QGridLayout(box);
        boxGrid->setColumnStretch(1, 1);
        // The box takes one row of the page grid across three columns.
        grid->addWidget(box, row++, 0, 1, 3);
        found = groups.emplace(entry.group, boxGrid).first;
        groupRows[boxGrid] = 0;
      }
      target = found->second;
      targetRow = &groupRows[target];
    }
    QWidget* widget = BuildControl(entry, page);
    // Kept by control name; two controls of one name keep only the last widget.
    widgets_[std::string(entry.name)] = widget;
    const bool labelled =
        !entry.caption.empty() &&
        (entry.kind == ControlKind::Edit || entry.kind == ControlKind::ComboBox ||
         entry.kind == ControlKind::ComboList || entry.kind == ControlKind::ListBox);
    // *targetRow - 1 is the row of the control placed just before in the same grid. With a field
    // on row 2 and one button already at column 2, the next button goes to row 2, column 3. A
    // button that comes first in its grid takes a full-width row instead.
    if (entry.kind == ControlKind::Button && *targetRow > 0) {
      // A button stands beside the field it serves, after the buttons
      // already there.
      int column = 2;
      while (target->itemAtPosition(*targetRow - 1, column) != nullptr) ++column;
      target->addWidget(widget, *targetRow - 1, column);
    } else if (labelled) {
      auto* label = new QLabel(Text(entry.caption), page);
      label->setBuddy(widget);
      // The label hides along with its hidden control.
      label->setVisible((entry.flags & kHidden) == 0);
      target->addWidget(label, *targetRow, 0);
      target->addWidget(widget, (*targetRow)++, 1);
    } else {
      target->addWidget(widget, (*targetRow)++, 0, 1, 2);
    }
    if ((entry.flags & kHidden) != 0) widget->setVisible(false);
    if (entry.kind == ControlKind::Grid || entry.kind == ControlKind::Memo) {
      // Inside a group box, the page-grid row holding that box is found by matching the box's
      // layout, and that row stretches too.
      if (target != grid) {
        // Its box's row in the page grows too.
        for (int r = 0; r < grid->rowCount(); ++r) {
          QLayoutItem* item = grid->itemAtPosition(r, 0);
          if (item != nullptr && item->widget() != nullptr && item->widget()->layout() == target) {
            grid->setRowStretch(r, 1);
          }
        }
      }
      // The control just placed sits on *targetRow - 1; a grid gets three times the stretch of a
      // memo in the same layout.
      target->setRowStretch(*targetRow - 1, entry.kind == ControlKind::Grid ? 3 : 1);
      grows = true;
    }
  }
  // Each page control standing on this page becomes a tab widget with one scrolling tab per child
  // page, each tab built by a recursive BuildPage call.
  for (const PageControlSpec& control : layout.pageControls) {
    if (Text(control.page) != path) continue;
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(Text(control.name));
    for (const QString& child : ChildPages(layout, path)) {
      const QString childPath = path.isEmpty() ? child : path + kPageSeparator + child;
      auto* scroll = new QScrollArea;
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidget(BuildPage(childPath));
      tabs->addTab(scroll, child);
    }
    if (path.contains("Data ")) tabs->setTabPosition(QTabWidget::South);
    // Stored under the path of the page it stands on, which is how Push, Pull, PagePaths and
    // ShowPage find it.
    pageControls_[path] = tabs;
    column->addWidget(tabs, 1);
  }
  // A page with a grid or memo lets its field grid take the spare height. A page with neither and
  // no page control gets a trailing stretch that holds its fields at the top. On a page with a
  // page control, the tabs added with stretch 1 take it.
  if (grows) {
    column->setStretchFactor(grid, 1);
  } else if (pageControls_.find(path) == pageControls_.end()) {
    column->addStretch(1);
  }
  return page;
}

// Each case makes one widget and, for the kinds that edit, connects a change signal to Push. The
// lambdas keep a reference to entry, so the layout's control list has to outlive the widgets.
QWidget* LayoutForm::BuildControl(const ControlLayout& entry, QWidget* parent) {
  QWidget* widget = nullptr;
  const QString caption = Text(entry.caption);
  switch (entry.kind) {
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      if ((entry.flags & kMasked) != 0) edit->setEchoMode(QLineEdit::Password);
      // A disabled edit is both read-only and greyed out.
      edit->setReadOnly((entry.flags & kDisabled) != 0);
      edit->setEnabled((entry.flags & kDisabled) == 0);
      connect(edit, &QLineEdit::textEdited, this, [this, &entry, edit] { Push(entry, edit); });
      widget = edit;
      break;
    }
    case ControlKind::ComboBox:
    case ControlKind::ComboList: {
      auto* combo = new QComboBox(parent);
      // A ComboBox accepts typed text; a ComboList only picks from its items.
      combo->setEditable(entry.kind == ControlKind::ComboBox);
      connect(combo, &QComboBox::currentTextChanged, this,
              [this, &entry, combo] { Push(entry, combo); });
      widget = combo;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(caption, parent);
      connect(box, &QCheckBox::toggled, this, [this, &entry, box] { Push(entry, box); });
      widget = box;
      break;
    }
    case ControlKind::RadioGroup: {
      auto* group = new QGroupBox(caption, parent);
      auto* line = new QHBoxLayout(group);
      // One radio button per item, in item order; Push and Pull treat a button's position in
      // findChildren as its item index.
      for (const std::string& item : ItemsOf(entry)) {
        auto* radio = new QRadioButton(Text(item), group);
        line->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this, &entry, group](bool on) {
          // Only the button turned on pushes, so a change of choice writes the group once rather
          // than twice.
          if (on) Push(entry, group);
        });
      }
      widget = group;
      break;
    }
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(parent);
      connect(memo, &QPlainTextEdit::textChanged, this,
              [this, &entry, memo] { Push(entry, memo); });
      widget = memo;
      break;
    }
    case ControlKind::Grid: {
      auto* table = new QTableWidget(parent);
      // The headers are hidden; Pull greys the model's fixed rows and columns instead.
      table->horizontalHeader()->setVisible(false);
      table->verticalHeader()->setVisible(false);
      table->horizontalHeader()->setStretchLastSection(true);
      table->setMinimumHeight(120);
      connect(table, &QTableWidget::itemChanged, this,
              [this, &entry, table] { Push(entry, table); });
      widget = table;
      break;
    }
    case ControlKind::ListBox:
      widget = new QListWidget(parent);
      // Pull fills it from the control's items.
      widget->setMaximumHeight(80);
      break;
    case ControlKind::Note: {
      auto* note = new QLabel(caption, parent);
      note->setWordWrap(true);
      widget = note;
      break;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(caption, parent);
      button->setToolTip(Text(entry.hint));
      // A "..." caption gets a narrow fixed width so it sits beside its field.
      if (caption == "...") button->setFixedWidth(28);
      widget = button;
      break;
    }
  }
  // Every widget takes its control's name, so it can be found with findChild.
  widget->setObjectName(Text(entry.name));
  return widget;
}

void LayoutForm::Push(const ControlLayout& entry, QWidget* widget) {
  // Pull's own changes emit the same signals; without this check they would write a half-filled
  // form back into the model.
  if (pulling_) return;
  Control& control = (*model_)[entry.name];
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    control.text = Bytes(edit->text());
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    model_->SetChoice(entry.name, Bytes(combo->currentText()));
  } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    control.checked = box->isChecked();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    // A memo ending in a newline splits into a final empty string, which is dropped: "a\nb\n"
    // gives a and b, the same as "a\nb".
    control.lines.clear();
    const QStringList lines = memo->toPlainText().split('\n');
    for (const QString& line : lines) control.lines.push_back(Bytes(line));
    if (!control.lines.empty() && control.lines.back().empty()) control.lines.pop_back();
  } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
    // Only cells the model already has are written; a cell beyond control.cells is ignored, and a
    // missing table item writes an empty string.
    for (int r = 0; r < table->rowCount(); ++r) {
      for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(r, c);
        if (static_cast<std::size_t>(r) < control.cells.size() &&
            static_cast<std::size_t>(c) < control.cells[r].size()) {
          control.cells[r][c] = item ? Bytes(item->text()) : std::string();
        }
      }
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    // The checked button's position becomes the model's item index. The page control on the
    // group's page then shows the tab at the model's index, so choosing a kind shows its page.
    const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>();
    for (int i = 0; i < radios.size(); ++i) {
      if (radios[i]->isChecked()) model_->SetItemIndex(entry.name, i);
    }
    // The kind's page comes to the front of its page control.
    const QString page = Text(entry.page);
    if (const auto tabs = pageControls_.find(page); tabs != pageControls_.end()) {
      tabs->second->setCurrentIndex(model_->ItemIndex(entry.name));
    }
  }
}

// Combo, table and list contents are rebuilt from scratch on every call, not patched.
void LayoutForm::Pull() {
  pulling_ = true;
  for (const ControlLayout& entry : model_->layout().controls) {
    QWidget* widget = widgets_[std::string(entry.name)];
    const Control& control = (*model_)[entry.name];
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      edit->setText(Text(control.text));
      // Shows the start of long text rather than its end.
      edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      // clear and addItem fire currentTextChanged; pulling_ keeps that out of the model.
      combo->clear();
      for (const std::string& item : control.items) combo->addItem(Text(item));
      if (combo->isEditable()) {
        combo->setEditText(Text(control.text));
      } else {
        // A non-editable combo shows items[itemIndex]; an index of -1 leaves nothing chosen.
        combo->setCurrentIndex(control.itemIndex);
      }
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      box->setChecked(control.checked);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
      QStringList lines;
      for (const std::string& line : control.lines) lines << Text(line);
      memo->setPlainText(lines.join('\n'));
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
      // The table is sized from the model, with rows from cells and columns from the first row.
      // Every row must have at least as many cells as row 0, since each cell is read by index. For
      // example, 3 rows of 4 cells give a 3 by 4 table.
      table->setRowCount(static_cast<int>(control.cells.size()));
      table->setColumnCount(control.cells.empty() ? 0 : static_cast<int>(control.cells[0].size()));
      for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
          auto* item = new QTableWidgetItem(Text(control.cells[r][c]));
          // Cells in the first fixedRows rows or the first fixedColumns columns are read-only and
          // grey: with both set to 1, all of row 0 and column 0 are.
          if (r < control.fixedRows || c < control.fixedColumns) {
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setBackground(kFixedCell);
          }
          table->setItem(r, c, item);
        }
      }
      table->resizeColumnsToContents();
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
      list->clear();
      for (const std::string& item : control.items) list->addItem(Text(item));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget);
               group != nullptr && entry.kind == ControlKind::RadioGroup) {
      const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>();
      // Checks the button at itemIndex; an index outside the buttons leaves every button off.
      for (int i = 0; i < radios.size(); ++i) radios[i]->setChecked(i == control.itemIndex);
      const auto tabs = pageControls_.find(Text(entry.page));
      // A negative index leaves the page control on whatever tab it shows.
      if (tabs != pageControls_.end() && control.itemIndex >= 0) {
        tabs->second->setCurrentIndex(control.itemIndex);
      }
    }
  }
  pulling_ = false;
}

// Walks depth first: a page's children are inserted at the front of pending in their order, so
// they come before later siblings. A path without a page control adds nothing. For a root with
// tabs A and B, and a page control on A with tab X, the result is A, B, A>X.
QStringList LayoutForm::PagePaths() const {
  QStringList paths;
  std::vector<QString> pending = {QString()};
  while (!pending.empty()) {
    const QString path = pending.front();
    pending.erase(pending.begin());
    if (pageControls_.find(path) == pageControls_.end()) continue;
    int at = 0;
    for (const QString& child : ChildPages(model_->layout(), path)) {
      const QString childPath = path.isEmpty() ? child : path + kPageSeparator + child;
      paths << childPath;
      pending.insert(pending.begin() + at++, childPath);
    }
  }
  return paths;
}

bool LayoutForm::ShowPage(const QString& path) {
  // Walks the path from the root: each part must be a tab of the page control on the path so far.
  // For "Data Sources>Database Link" it selects "Data Sources" on the root's control, then
  // "Database Link" on the control at "Data Sources". A missing part returns false, and the parts
  // already selected stay in front.
  const QStringList parts = path.split(kPageSeparator);
  QString at;
  for (const QString& part : parts) {
    const auto tabs = pageControls_.find(at);
    if (tabs == pageControls_.end()) return false;
    bool found = false;
    for (int i = 0; i < tabs->second->count(); ++i) {
      if (tabs->second->tabText(i) == part) {
        // A kind's page that its side hides is reached as the user reaches
        // it: by choosing the kind.
        if (!tabs->second->isTabVisible(i)) ChooseItem(at, i);
        tabs->second->setCurrentIndex(i);
        found = true;
      }
    }
    if (!found) return false;
    at = at.isEmpty() ? part : at + kPageSeparator + part;
  }
  return true;
}

// Checking the button fires toggled, so Push writes the index and switches the page's tabs, just
// as a user's click would. An index past the buttons does nothing.
void LayoutForm::ChooseItem(const QString& page, int item) {
  for (const ControlLayout& entry : model_->layout().controls) {
    if (entry.kind != ControlKind::RadioGroup || Text(entry.page) != page) continue;
    const QList<QRadioButton*> radios =
        widgets_[std::string(entry.name)]->findChildren<QRadioButton*>();
    if (item < radios.size()) radios[item]->setChecked(true);
  }
}

TScForm::TScForm(FormModel* model, QWidget* parent) : LayoutForm(kScFormLayout, model, parent) {}

// The base constructor has already run Pull, which may have moved the tabs; the partner form
// starts PageControl2 on its first tab regardless.
TBpForm::TBpForm(FormModel* model, QWidget* parent) : LayoutForm(kBpFormLayout, model, parent) {
  if (auto* tabs = findChild<QTabWidget*>("PageControl2")) tabs->setCurrentIndex(0);
}

}  // namespace shell
