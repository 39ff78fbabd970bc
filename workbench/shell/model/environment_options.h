// The options window's logic (TEnvForm) without a widget: the home
// directory with its fourteen sub-directories written into the home
// configuration, the login and welcome switches, the retention list of
// error log directories with the purge of old run logs and their files,
// and the metadata note. Every change of the configuration ends the
// program, so that the next start reads it.
//
// There are no drive letters here: the root directory defaults to the
// user's home directory + "/" + the product word and has a folder chooser.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

struct HomeSubdirectory {
  std::string_view label;  // the field's caption
  std::string_view name;   // "Edibat"
};
inline constexpr std::size_t kHomeSubdirectoryCount = 14;
extern const std::array<HomeSubdirectory, kHomeSubdirectoryCount> kHomeSubdirectories;

inline constexpr std::string_view kRetentionFileName = "ErrorLogMan.txt";
inline constexpr std::string_view kMetadataFileName = "metadata.ini";
inline constexpr std::string_view kDefaultRetentionDays = "10";

class EnvironmentOptions {
 public:
  // userHome is the user's home directory, the default root's parent.
  EnvironmentOptions(MainFormState& main, MainFormHost& host, std::string userHome);

  // The default root and its paths; the two switches from the main window.
  void FormCreate();
  // The root directory edited (or chosen): the fourteen paths follow.
  void SetRoot(std::string root);
  // "..." beside the root: a folder chooser.
  void ChooseRoot();
  const std::string& Root() const { return root_; }
  const std::string& Path(std::size_t index) const { return paths_[index]; }

  bool RequireLogin = false;
  bool ShowWelcome = false;

  // "Create Directories": after Yes, the root and its sub-directories, the
  // configuration's directories and switches, the restart message, and the
  // program ends.
  void BitBtn1Click();
  // "Apply" (either page): both switches into the configuration, the
  // restart message, and the program ends. Switching the login on first
  // makes sure the users file has its manager account.
  void Button1Click();

  // The configuration file through a fresh partner form; false after a
  // message when it could not be read or written.
  bool Call_Load_ini();
  bool Call_Save_ini();
  // The partner form the two above fill and save.
  FormModel& ConfigurationForm() { return configuration_; }

  // The retention list: a grid of directory and days.
  Control RetentionGrid;
  StringGrid Retention{RetentionGrid};
  // Reloads the grid from ErrorLogMan.txt.
  void PageControl1Enter();
  // "..." for the current row: a directory chooser at ScenarioDir.
  void SpeedButton1Click();
  void InsertButtonClick();
  void DeleteButtonClick();
  // "Save": ErrorLogMan.txt from the grid.
  void SaveButtonClick();
  // "Purge now...": after Yes, the purge of every listed directory.
  void BitBtn2Click();
  // The purge without its question.
  void Purge();
  // Cleans the run log of one directory and deletes its old files; false,
  // after a message, when the directory was skipped.
  bool clean_edilog(const std::string& dir, int days);
  void delete_all_remaining(const std::string& dir, int days);

  // The status bar of "Manage Error Logs", and who is told each time it
  // changes (the window, while a purge runs).
  std::string StatusText;
  std::function<void(const std::string&)> StatusChanged;

  // The metadata note.
  std::vector<std::string> Metadata;
  void Button5Click();  // "Load Metadata"
  void Button3Click();  // "Save Metadata"
  void Button4Click();  // "Use Metadata": the database wizard
  // The part of the note selected for "Use Metadata", one line each.
  std::vector<std::string> MetadataSelection;

 private:
  std::string AtHome(std::string_view name) const;
  bool Refused(const std::string& dir) const;
  bool SaveSwitches();
  void SetStatus(std::string text);
  void EndProgram(const std::string& message);

  MainFormState& main_;
  MainFormHost& host_;
  Prompt& prompt_;
  std::string userHome_;
  std::string root_;
  std::array<std::string, kHomeSubdirectoryCount> paths_;
  FormModel configuration_;
};

}  // namespace shell
