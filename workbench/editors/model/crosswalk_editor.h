// The crosswalk editor's behaviour without its window: the file it edits,
// its header fields, the crosswalk and zoom grids, its own source and
// target messages with their trees, the cross reference, and every command
// of the window. The window only draws this and passes clicks on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "workbench/editors/model/crosswalk_model.h"
#include "workbench/editors/model/message_model.h"
#include "workbench/editors/model/rule_list.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/object_tree.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

inline constexpr std::string_view kNoSaveFileName = "Save file name must be specified";
inline constexpr std::string_view kNoCrosswalkName = "CrossWalk name (or type) must be specified";
inline constexpr std::string_view kNoSourceMessage = "Source message must be specified";
inline constexpr std::string_view kNoDestMessage = "Destination message must be specified";
inline constexpr std::string_view kNoDestSegment = "Destination Segment must be specified";
inline constexpr std::string_view kWrongDestSegment = "Wrong Destination Segment";
inline constexpr std::string_view kNewCrosswalkQuestion =
    "This operation will create a new crosswalk and all old data will be lost - Continue ?";
inline constexpr std::string_view kSaveZoomQuestion = "Save Zoom Changes";
inline constexpr std::string_view kTransactionSetQuestion =
    "Generate one ST-SE transaction set or multiple ST-SE transaction sets (NO means multiple "
    "transaction sets";
inline constexpr std::string_view kRoutinesCaption = "Maintain Routines";

enum class CrosswalkPage { CrossWalk, Zoom, CrossReference, Parameters };
inline constexpr std::string_view kCrosswalkPageCaptions[] = {"CrossWalk", "Zoom",
                                                              "Cross Reference", "Parameters"};

// What is dragged and where it lands.
enum class DragSource { SourceTree, TargetTree, Other };
enum class DropGrid { CrossWalk, Zoom };
// Source nodes on the first two columns of the crosswalk grid, target nodes
// on the next two; on the zoom grid only target nodes on DEST DATA ELEMENT;
// data rows only.
bool CanDrop(DropGrid grid, DragSource source, int col, int row);

// Where the editor finds messages and tells the main window of a new file.
struct CrosswalkPlaces {
  std::string messageDir, messageFilter;
  std::string productWord = "Kalmora";
};

class CrosswalkEditor {
 public:
  CrosswalkEditor(shell::Prompt& prompt, shell::FrameWork& frameWork, CrosswalkPlaces places = {});
  // The toolbar's operations must not keep a grid of a closed editor.
  ~CrosswalkEditor();
  CrosswalkEditor(const CrosswalkEditor&) = delete;
  CrosswalkEditor& operator=(const CrosswalkEditor&) = delete;

  std::string FileName;  // the crosswalk file; Save writes into its folder
  std::string Edit1;     // Filter (Filter Type)
  std::string Edit2;     // Name
  std::string Edit7;     // Version
  std::string ComboBox1 = "4.0";
  std::string VersionLabel;
  std::string FormatEdit, destformatedit;  // source and target message
  std::string Edit3, Edit4, Edit5, Edit6;  // zoom: segments and commit
  shell::Control StringGrid1, Formulagrid, CrossRef;
  shell::StringGrid grid1{StringGrid1};
  shell::StringGrid zoomGrid{Formulagrid};
  CrosswalkPage ActivePage = CrosswalkPage::CrossWalk;
  // The editor's own messages: a message open elsewhere is never touched.
  MessageModel source, target;
  std::vector<shell::TreeNode> TreeView1, TreeView2;
  std::string StatusText;
  // Called with the bare file name when a save wrote another file.
  std::function<void(const std::string&)> onSavedAs;

  void FormCreate();
  // Reads FileName; a file that cannot be read is reported and changes
  // nothing.
  bool loadfilter();
  // Loads both messages and their trees.
  bool tv1();
  // Writes the crosswalk, or commits the zoom while that tab is active.
  bool savefilter();
  // "Open" beside the source or target message.
  bool SpeedButton1Click();
  bool SpeedButton2Click();
  // A node's text dropped on a cell; false when refused.
  bool Drop(DropGrid grid, DragSource from, int col, int row, const std::string& text);
  void TabSheet2Enter();
  bool SpeedButton4Click();  // Load Source Message
  bool SpeedButton5Click();  // Load Destination Segment Elements
  void TreeView1DblClick(const std::string& nodeText);
  void TreeView2DblClick(const std::string& nodeText);
  // Opens the list on the current row's FORMULA.
  void MaintainRoutines1Click(RuleList& list);
  void RoutinesClosed();
  void StringGrid1MouseMove();
  void StringGrid1Enter();
  void FormulagridEnter();
  // Column widths of the crosswalk grid for a client width.
  void PageControl1Resize(int clientWidth);
  bool F2HMenuClick();  // X12 generator
  void TabSheet3Show();
  void crossrefshow();
  bool ShowFormulae1Click();

  // Data rows of the crosswalk grid (rows from 1), eight cells each.
  CrosswalkRows Rows() const;
  void SetRows(const CrosswalkRows& rows);

 private:
  bool LoadMessage(const std::string& field, MessageModel& model,
                   std::vector<shell::TreeNode>& tree);
  bool SaveFile();
  void CommitZoom();
  // Load Source Message; declined is true when the user said no.
  bool LoadSourceMessage(bool& declined);
  void TitleGrids();

  shell::Prompt& prompt_;
  shell::FrameWork& frameWork_;
  CrosswalkPlaces places_;
};

}  // namespace editors
