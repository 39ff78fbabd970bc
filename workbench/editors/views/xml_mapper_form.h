// The XML mapper's window "XML Mapper": a sample document or schema, an
// optional existing message, the type, the tag and record grids and
// "Create Message". It draws its model (workbench/editors/model/xml_mapper.h)
// and passes clicks on.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <optional>
#include <string>

#include "workbench/editors/model/xml_mapper.h"
#include "workbench/editors/views/message_wizard_forms.h"

namespace editors {

class TXMLform : public QDialog {
  Q_OBJECT
 public:
  explicit TXMLform(WizardHooks hooks, QWidget* parent = nullptr);
  XmlMapper& mapper() { return mapper_; }
  QLineEdit* Edit1() const { return edit1_; }
  QLineEdit* FileEdit() const { return fileEdit_; }
  QComboBox* ComboBox1() const { return combo_; }
  QTableWidget* StringGrid1() const { return grid1_; }
  QTableWidget* StringGrid2() const { return grid2_; }
  QString Status() const { return status_->text(); }

  void FormActivate();
  void cleangrids();
  // Open for the XML file: the chosen file is loaded at once.
  void N1Click();
  void OpenButtonClick();
  // Loads the file named in Edit1; false when it could not be read.
  bool xmlload();
  bool BitBtn1Click();
  // Where the preview goes: the configured temporary folder, else the
  // system's.
  std::string PreviewDir() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowGrids();
  // Nothing, or the first typed text that has no Latin-1 bytes.
  std::optional<QString> ReadGrids();
  WizardHooks hooks_;
  XmlMapper mapper_;
  QLineEdit* edit1_;
  QLineEdit* fileEdit_;
  QLabel* fileLabel_;
  QComboBox* combo_;
  QTableWidget* grid1_;
  QTableWidget* grid2_;
  QLabel* status_;
  bool activated_ = false;
};

}  // namespace editors
