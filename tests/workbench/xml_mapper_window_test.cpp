// The XML mapper's window drawn offscreen with a loaded sample, its messages
// created through the wizards' pipeline, and its place in the launcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <string>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/message_wizard_forms.h"
#include "workbench/editors/views/xml_mapper_form.h"
#include "workbench/shell/model/object_operations.h"
#include "workbench/shell/views/main_form.h"

namespace {

using shell_test::AnsweringPrompt;
using shell_test::Home;

// Tests for the XML mapper dialog, run against a temporary home with source, messages and temp
// folders and a scripted prompt that answers each file dialog from its files list. Loading a
// sample with N1Click fills both grids and writes the preview xmlfile.out. BitBtn1Click then turns
// the grids into a message through the newMessage hook. Failing cases must leave no message file
// behind. The last two cases reach the mapper through the launcher wizard and the main window. The
// sample holds two <line> records, one with an extra <unit>, so the mapper has to merge repeated
// records.
constexpr char kOrder[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<order no=\"7\" date=\"2026-12-13\">\r\n  <id>42</id>\r\n"
    "  <line sku=\"A1\"><qty>5</qty><unit>pcs</unit></line>\r\n"
    "  <line sku=\"B2\"><qty>1</qty></line>\r\n</order>\r\n";

class XmlMapperWindow : public testing::Test {
 protected:
  // Each hook returns a path under the per-test home, so no test reads or writes outside it.
  // tempDir is where the tests expect the preview file.
  XmlMapperWindow() {
    home.MakeFolder("source");
    home.MakeFolder("messages");
    home.MakeFolder("temp");
    home.Write("source/order.xml", kOrder);
    hooks.prompt = &prompt;
    hooks.sourceDir = [this] { return home / "source"; };
    hooks.docDir = [this] { return home.path(); };
    hooks.productWord = [] { return std::string("Kalmora"); };
    hooks.messageDir = [this] { return home / "messages"; };
    hooks.messageFilter = [] { return std::string("Message Files (*.for)|*.for"); };
    hooks.tempDir = [this] { return home / "temp"; };
    // Writes the 'M' skeleton under the fixed name New_Message1.for and hands out the editor only
    // if it loads. Tests check whether that file exists to tell whether a message was started at
    // all.
    hooks.newMessage = [this]() -> editors::MessageEditor* {
      home.Write("messages/New_Message1.for", shell::SkeletonOf('M').text);
      editor.FileName = home / "messages/New_Message1.for";
      return editor.loadmessage() ? &editor : nullptr;
    };
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  // Members are initialized in declaration order, so prompt and frameWork already exist when
  // editor takes references to them.
  editors::MessageEditor editor{prompt, frameWork};
  // Filled in the constructor body, after every member above is constructed.
  editors::WizardHooks hooks;
};

TEST_F(XmlMapperWindow, OpeningASampleLoadsItAtOnceIntoBothGrids) {
  editors::TXMLform form(hooks);
  form.show();
  // The caption starts with its first word, as every other window's does.
  EXPECT_EQ(form.windowTitle(), "XML Mapper");
  EXPECT_EQ(form.findChild<QLabel*>("Label2")->text(), "Use existing Kalmora Message");
  EXPECT_EQ(form.ComboBox1()->currentText(), "XML");

  // The open dialog that N1Click shows takes its answer from here, so the load runs without user
  // input.
  prompt.files = {home / "source/order.xml"};
  form.N1Click();
  EXPECT_EQ(form.Edit1()->text().toStdString(), home / "source/order.xml");
  EXPECT_EQ(form.Status(), "XML File Loaded");
  EXPECT_EQ(form.StringGrid1()->horizontalHeaderItem(2)->text(), "ATTRIBUTES");
  EXPECT_EQ(form.StringGrid1()->item(1, 1)->text(), "<order>");
  EXPECT_EQ(form.StringGrid2()->columnCount(), 200);
  // Row 2 of the second grid is the merged <line> record, with its attribute sku in column 3.
  EXPECT_EQ(form.StringGrid2()->item(2, 1)->text(), "<line>");
  EXPECT_EQ(form.StringGrid2()->item(2, 3)->text(), "sku");
  // The preview must go to the hooks' temp folder and never beside the source file.
  EXPECT_TRUE(base::FileExists(home / "temp/xmlfile.out"));
  EXPECT_FALSE(base::FileExists(home / "source/xmlfile.out"));
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TXMLform-loaded"));
}

TEST_F(XmlMapperWindow, CreateMessageSavesTheSampleAsAnXmlMessageAndCloses) {
  editors::TXMLform form(hooks);
  form.show();
  prompt.files = {home / "source/order.xml"};
  form.N1Click();
  // On failure, the messages the prompt showed are printed, which explains why creation refused.
  ASSERT_TRUE(form.BitBtn1Click()) << testing::PrintToString(prompt.shown);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  editors::MessageModel saved;
  saved.Load(home / "messages/New_Message1.for");
  // A sample loaded while the combo reads "XML" is saved with the XMLDTD standard.
  EXPECT_EQ(saved.standard, "XMLDTD");
  EXPECT_EQ(saved.Segment(3, 1), "<line>");
  EXPECT_EQ(saved.SegmentRows(), 3) << "the two <line> records give one segment";
}

TEST_F(XmlMapperWindow, TheTypeComboChoosesTheSchemaPath) {
  home.Write("source/order.xsd",
             "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
             "<xs:element name=\"order\"/></xs:schema>");
  editors::TXMLform form(hooks);
  form.show();
  // Choosing XMLXSD makes the load read the file as a schema, and the saved standard follows the
  // combo.
  form.ComboBox1()->setCurrentText("XMLXSD");
  prompt.files = {home / "source/order.xsd"};
  form.N1Click();
  ASSERT_TRUE(form.BitBtn1Click()) << testing::PrintToString(prompt.shown);
  editors::MessageModel saved;
  saved.Load(home / "messages/New_Message1.for");
  EXPECT_EQ(saved.standard, "XMLXSD");
  EXPECT_EQ(saved.Segment(2, 1), "<order>");
}

TEST_F(XmlMapperWindow, AnUnreadableFileIsReportedAndALevelTypedWrongCreatesNothing) {
  editors::TXMLform form(hooks);
  form.show();
  // xmlload reads whatever path Edit1 holds without showing a dialog, and its failure message must
  // name that file.
  form.Edit1()->setText(QString::fromStdString(home / "source/missing.xml"));
  EXPECT_FALSE(form.xmlload());
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_NE(prompt.shown.back().find("missing.xml"), std::string::npos) << prompt.shown.back();
  EXPECT_NE(form.Status(), "XML File Loaded");

  prompt.files = {home / "source/order.xml"};
  form.N1Click();
  // Column 0 of row 1 holds a level. A non-numeric level must make creation refuse and name the
  // sample, and no skeleton may be written.
  form.StringGrid2()->item(1, 0)->setText("one");
  EXPECT_FALSE(form.BitBtn1Click());
  EXPECT_NE(prompt.shown.back().find("order.xml"), std::string::npos) << prompt.shown.back();
  EXPECT_FALSE(base::FileExists(home / "messages/New_Message1.for"))
      << "no skeleton is made for content that cannot become a message";
  EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_F(XmlMapperWindow, ATypedCharacterADefinitionCannotStoreCreatesNothing) {
  editors::TXMLform form(hooks);
  form.show();
  prompt.files = {home / "source/order.xml"};
  form.N1Click();
  // A euro sign cannot be stored in Latin-1, so creation must refuse with a message naming Latin-1
  // before any file is made.
  form.StringGrid2()->item(1, 3)->setText(QString::fromUtf8("n\u20ac"));
  EXPECT_FALSE(form.BitBtn1Click());
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_NE(prompt.shown.back().find("Latin-1"), std::string::npos) << prompt.shown.back();
  EXPECT_FALSE(base::FileExists(home / "messages/New_Message1.for"));
  EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_F(XmlMapperWindow, OpenButtonNamesAnExistingMessageWhoseElementsFillThePreview) {
  home.Write("messages/line.for",
             "FORMAT6+XMLDTD\r\nRECDATA+<line>\r\nRECDATA+4\r\nRECDATA+<unit>\r\nRECDATA+0\r\n"
             "RECDATA+>\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+\r\n"
             "RECDATA+D\r\n");
  editors::TXMLform form(hooks);
  form.show();
  // Two dialog answers are given in order: the first goes to the Open button and the second to the
  // sample load.
  prompt.files = {home / "messages/line.for", home / "source/order.xml"};
  form.OpenButtonClick();
  EXPECT_EQ(form.FileEdit()->text().toStdString(), home / "messages/line.for");
  form.N1Click();
  const std::string preview = home.Read("temp/xmlfile.out");
  // The preview must show the B2 <line> record laid out by the elements of the chosen existing
  // message.
  EXPECT_NE(preview.find("<line>>B2>1>>H=4>"), std::string::npos) << preview;
}

TEST_F(XmlMapperWindow, AnXsdStandardWithoutItsSchemaMakesNoFileAtAll) {
  // The standards list points the XSD standard at order.xsd, which does not exist yet. The first
  // click must fail and name it, and the same click must succeed once the schema is written.
  home.Write("STANDARDS.csv", "OAGIS,Schemas,XSD,9,,\r\n");
  home.Write("OAGIS_DIRECTORY.csv", "ORDER,Order,order.xsd\r\n");
  editors::TForm3 form(hooks);
  form.show();
  form.StringGrid2()->setCurrentCell(0, 0);
  EXPECT_FALSE(form.BitBtn1Click());
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_NE(prompt.shown.back().find("order.xsd"), std::string::npos) << prompt.shown.back();
  EXPECT_FALSE(base::FileExists(home / "messages/New_Message1.for"));

  home.Write("order.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                          "<xs:element name=\"order\" maxOccurs=\"unbounded\"/></xs:schema>");
  ASSERT_TRUE(form.BitBtn1Click()) << prompt.shown.back();
  editors::MessageModel saved;
  saved.Load(home / "messages/ORDER_9.for");
  EXPECT_EQ(saved.standard, "XMLXSD");
  // maxOccurs="unbounded" is stored as 999 in the saved message.
  EXPECT_EQ(saved.Segment(2, 5), "999");
}

TEST_F(XmlMapperWindow, TheLauncherOpensTheMapperFreshlyEmptied) {
  editors::TWizMsg wizard(hooks);
  QString caption;
  QString edit;
  // A zero-delay timer fires inside the modal dialog's event loop. The mapper is then the active
  // modal widget, so its state can be read and the dialog rejected, which lets click() return.
  QTimer::singleShot(0, [&] {
    if (auto* form = qobject_cast<editors::TXMLform*>(QApplication::activeModalWidget())) {
      caption = form->windowTitle();
      edit = form->Edit1()->text();
      form->reject();
    }
  });
  wizard.Button("XMLButton")->click();
  EXPECT_EQ(caption, "XML Mapper");
  // An empty Edit1 shows that the mapper opened without a leftover path.
  EXPECT_EQ(edit, "");
}

TEST(XmlMapperInMainWindow, CreatesAMessageFromASourceWithThePreviewInTheTemporaryFolder) {
  Home home;
  std::filesystem::copy(SAMPLE_HOME, home.path(), std::filesystem::copy_options::recursive);
  // The appended TDIR line makes scratch the temporary folder, so the preview is expected there
  // and not in sources.
  home.Write("kalmora.ini", home.Read("kalmora.ini") + "TDIR+scratch\r\n");
  home.MakeFolder("scratch");
  home.Write("sources/order.xml", kOrder);
  AnsweringPrompt prompt;
  prompt.files = {home / "sources/order.xml"};
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
  main.FormCreate({home.path(), {}, "qomby"});
  main.show();
  main.FormActivate();

  QString label;
  // The outer timer fires inside the wizard's modal loop. It schedules the inner timer before
  // clicking XMLButton, so the inner one fires inside the mapper's loop.
  QTimer::singleShot(0, [&] {
    auto* wizard = qobject_cast<editors::TWizMsg*>(QApplication::activeModalWidget());
    if (wizard == nullptr) return;
    QTimer::singleShot(0, [&] {
      if (auto* form = qobject_cast<editors::TXMLform*>(QApplication::activeModalWidget())) {
        label = form->findChild<QLabel*>("Label2")->text();
        form->N1Click();
        // Rejecting on failure unwinds the modal loops so the test cannot hang.
        if (!form->BitBtn1Click()) form->reject();
      }
    });
    wizard->Button("XMLButton")->click();
    // The wizard may already have closed after the mapper accepted; it is rejected only if it is
    // still open.
    if (wizard->isVisible()) wizard->reject();
  });
  main.Action("WizButton1")->trigger();
  EXPECT_EQ(label, "Use existing Kalmora Message");
  EXPECT_TRUE(base::FileExists(home / "scratch/xmlfile.out"));
  EXPECT_FALSE(base::FileExists(home / "sources/xmlfile.out"));
  // Only messages saved as XMLDTD with <order> at segment (2,1) are counted, and exactly one must
  // exist.
  int xmlMessages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home / "messages")) {
    editors::MessageModel saved;
    saved.Load(entry.path().string());
    if (saved.standard == "XMLDTD" && saved.Segment(2, 1) == "<order>") ++xmlMessages;
  }
  EXPECT_EQ(xmlMessages, 1) << testing::PrintToString(prompt.shown);
}

}  // namespace
