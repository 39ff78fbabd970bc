/*
 * Handlers of the scenario editor that read and write named controls of a FormModel, so every name
 * used here must match the form's layout. Each side has six kinds, tied to two parallel tables of
 * check boxes indexed by radio item. RadioGroupClick writes those boxes from the group's
 * ItemIndex, and ShownKind reads them back. The list fillers scan a folder on disk. The pickers go
 * through Prompt and change the form only when a choice comes back.
 */
#include "workbench/shell/model/scenario_editor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/base/text.h"
#include "platform/base/work_files.h"
#include "workbench/shell/model/object_tree.h"

namespace shell {

namespace {

// Index i of each table belongs to radio item i, so both arrays must keep kKinds entries in the
// same order as the radio groups.
constexpr std::string_view kSourceBoxes[] = {"CheckBox15", "CheckBox2", "CheckBox4",
                                             "CheckBox5",  "CheckBox8", "CheckBox26"};
constexpr std::string_view kTargetBoxes[] = {"CheckBox16", "CheckBox10", "CheckBox1",
                                             "CheckBox6",  "CheckBox25", "CheckBox11"};
constexpr int kKinds = 6;

std::vector<std::string> NonEmptyFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code constructor turns a folder that cannot be opened into an empty scan instead of
  // an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // The runner's journals, counter marks and rewrites in progress are no
    // files to pick.
    const std::string name = entry.path().filename().string();
    if (base::IsWorkFileName(name)) continue;
    std::error_code sizeError;
    // The order matters: the size is asked only of regular files. file_size reports a failure as
    // the largest unsigned value, which passes the "> 0" test, so the trailing !sizeError is what
    // drops an unreadable entry.
    if (entry.is_regular_file(sizeError) && entry.file_size(sizeError) > 0 && !sizeError) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(), ListsBefore);
  return names;
}

}  // namespace

std::string_view KindCheckBox(Side side, int kind) {
  // A kind outside 0..5 gives an empty name, which callers then pass on as a control name.
  if (kind < 0 || kind >= kKinds) return {};
  return side == Side::Source ? kSourceBoxes[kind] : kTargetBoxes[kind];
}

void RadioGroupClick(FormModel& form, Side side) {
  const int chosen = form.ItemIndex(side == Side::Source ? "RadioGroup1" : "RadioGroup2");
  // All six boxes are cleared before the chosen one is set, so at most one stays checked. An
  // ItemIndex of -1 leaves the side with none.
  for (int kind = 0; kind < kKinds; ++kind) form.SetChecked(KindCheckBox(side, kind), false);
  if (chosen >= 0 && chosen < kKinds) form.SetChecked(KindCheckBox(side, chosen), true);
}

int ShownKind(const FormModel& form, Side side) {
  // The check box set last wins; the readers set one per side.
  for (int kind = kKinds - 1; kind >= 0; --kind) {
    if (form.Checked(KindCheckBox(side, kind))) return kind;
  }
  // With no box checked, the side has no kind.
  return -1;
}

void FormatEditEnter(FormModel& form, const std::string& messageDir) {
  // The folder is scanned once, and the same sorted list fills both message lists.
  const std::vector<std::string> names = NonEmptyFiles(messageDir);
  form["FormatEdit"].items = names;
  form["destformatedit"].items = names;
}

void FIlterEditEnter(FormModel& form, const std::string& crossWalkDir) {
  form["FIlterEdit"].items = NonEmptyFiles(crossWalkDir);
}

std::string SslUrl(const std::string& url, bool checked) {
  const std::size_t scheme = url.find("://");
  const std::string_view name =
      scheme == std::string::npos ? std::string_view() : std::string_view(url).substr(0, scheme);
  if (checked) {
    if (scheme == std::string::npos) return "https://" + url;
    if (base::EqualsNoCase(name, "http")) return "https://" + url.substr(scheme + 3);
    return url;
  }
  if (scheme != std::string::npos && base::EqualsNoCase(name, "https")) {
    return "http://" + url.substr(scheme + 3);
  }
  return url;
}

void SslClick(FormModel& form, std::string_view box) {
  // Any box other than "SendSSL" works on cbURL.
  const std::string_view url = box == "SendSSL" ? "sendurl" : "cbURL";
  form.SetText(url, SslUrl(form.Text(url), form.Checked(box)));
}

bool PickFile(FormModel& form, Prompt& prompt, std::string_view edit, const std::string& folder,
              const std::string& filter) {
  const auto chosen = prompt.OpenFileName("Open", folder, filter);
  if (!chosen) return false;
  form.SetText(edit, *chosen);
  // A file chosen into Edit21 also checks CheckBox13.
  if (edit == "Edit21") form.SetChecked("CheckBox13", true);
  return true;
}

bool PickReceivedFolder(FormModel& form, Prompt& prompt, const std::string& folder) {
  const auto chosen = prompt.FolderName("Select Received Files Directory", folder);
  if (!chosen) return false;
  form.SetText("Edit22", *chosen + "/*.*");
  return true;
}

bool AddAttachment(FormModel& form, Prompt& prompt, const std::string& folder) {
  const auto chosen = prompt.OpenFileName("Open", folder, "All Files (*.*)|*.*");
  // An empty path counts as a cancel, so no blank entry is added.
  if (!chosen || chosen->empty()) return false;
  form["ListBox1"].items.push_back(*chosen);
  return true;
}

void RemoveAttachment(FormModel& form) {
  Control& list = form["ListBox1"];
  // No selection (-1), or an index past the end, leaves the list untouched. After the erase the
  // selection is cleared, so a second Remove does nothing.
  if (list.itemIndex < 0 || list.itemIndex >= static_cast<int>(list.items.size())) return;
  list.items.erase(list.items.begin() + list.itemIndex);
  list.itemIndex = -1;
}

}  // namespace shell
