// Projects: the files of one integration task listed under a project code
// in a project file (".prj"), and the moving of those files between
// installations. ProjectOrganizer is the "Project Organizer" window
// (TProjform) without its widgets; ProjectTransfer is its "Export / Import
// Project" window (TProjwrap).
//
// A project file is tagged lines: per project row "PRCODE+" code and
// "PRCODE1+" description, then per file row six "CODE+" cells (project
// code, file type, file name, directory, description, remarks).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/model/clock.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

inline constexpr std::string_view kProjectFilter =
    "Project Files (*.prj)|*.prj|All Files (*.*)|*.*";
inline constexpr std::array<std::string_view, 15> kProjectFileTypes = {
    "Scenario File",
    "Business Partner File",
    "Source Map",
    "Destination Map",
    "Filter File",
    "Filter SQL/Stored Procedures Files ",
    "Source File",
    "Destination File",
    "Source Data Link File",
    "Source DataBase",
    "Destination Data Link File",
    "Destination DataBase",
    "Standard Codes File",
    "Translation Table File",
    "Implementation Guides",
};

// The file grid's columns.
enum ProjectFileColumn {
  kFileCode,
  kFileType,
  kFileName,
  kFileDirectory,
  kFileDescription,
  kFileRemarks
};

// The export and import window.
class ProjectTransfer {
 public:
  ProjectTransfer(MainFormState& state, Prompt& prompt, Clock clock = SystemClock());

  // Titles, every row cleared, one empty row.
  void resetgrid();
  void InsertButtonClick();
  void DeleteButtonClick();
  // "Select Directory": a folder into the cell under the cursor, unless the
  // cursor is in the first column.
  void SpeedButton1Click();
  void FormResize() { frameWork.fitcolumns(); }
  // Export or Import, as the action button says.
  void BitBtn1Click();

  bool IsExport() const { return Action == "Export"; }

  Control cells;
  StringGrid grid{cells};
  FrameWork frameWork;
  std::string Caption = "Export / Import Project";
  std::string ProjectCode, DirectoryText;
  std::string Label1, Label2, Action = "Export";
  std::string StatusText;
  bool Visible = false;

 private:
  friend class ProjectOrganizer;
  void Export();
  void Import();
  // A directory cell as a path: a relative one lies in the home directory.
  std::string AtHome(const std::string& dir) const;
  // Why the temporary directory cannot be emptied; empty when it can.
  std::string TempDirRefusal() const;

  MainFormState& state_;
  Prompt& prompt_;
  Clock clock_;
};

class ProjectOrganizer {
 public:
  ProjectOrganizer(MainFormState& state, Prompt& prompt, ProjectTransfer& transfer);

  std::string Caption() const;
  // Titles of both grids, each with one empty row.
  void FormCreate();
  void coltitle();
  void OpenButtonClick();
  // Reads a project file into both grids; false, after saying why, when it
  // could not be read (the grids then hold their titles only).
  bool loadtrans(const std::string& path);
  void SaveButtonClick();
  // Writes both grids to path; false, after saying why, when nothing was
  // written.
  bool SaveTo(const std::string& path);
  void InsertButtonClick();
  void DeleteButtonClick();
  // "New Project Template".
  void SpeedButton1Click();
  // "Batch File Cross Reference": the open scenario editor's files into the
  // selected project's rows.
  void SpeedButton2Click();
  // "Select File": a file's name and folder into the file grid's cursor row.
  void SpeedButton3Click();
  void StringGrid1DblClick() { viewtoprow(); }
  void viewtoprow();
  void FormResize();
  void Export1Click();
  void Import1Click();

  // The grid the grid commands act on: the focused one.
  StringGrid& FocusedGrid() { return files.Focused ? files : projects; }
  void Focus(StringGrid& grid);

  Control projectCells, fileCells;
  StringGrid projects{projectCells};
  StringGrid files{fileCells};
  FrameWork frameWork;
  std::string OpenFileName;
  std::string StatusText;

 private:
  // The project grid's cursor row's code; empty when none.
  std::string SelectedCode() const;
  // Inserts an empty row at the grid's cursor row (the cursor stays on it).
  static void InsertRowAt(StringGrid& grid, int row);

  MainFormState& state_;
  Prompt& prompt_;
  ProjectTransfer& transfer_;
};

}  // namespace shell
