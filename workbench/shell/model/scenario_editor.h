// The scenario editor's own handlers on its form model: the source and
// target kinds, the message and crosswalk lists, "Use SSL", the file and
// folder pickers and the mail attachments.
#pragma once

#include <string>
#include <string_view>

#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

enum class Side { Source, Target };

// The hidden check boxes that flag each kind, in radio-group order.
std::string_view KindCheckBox(Side side, int kind);
// A kind chosen: only its check box stays checked.
void RadioGroupClick(FormModel& form, Side side);
// The kind whose page (and only tab) the side shows; -1 while none is
// checked and the side's pages stay hidden.
int ShownKind(const FormModel& form, Side side);

// Both message lists, or the crosswalk list, refilled with the names of
// the folder's non-empty files, sorted; typed text stays.
void FormatEditEnter(FormModel& form, const std::string& messageDir);
void FIlterEditEnter(FormModel& form, const std::string& crossWalkDir);

// "Use SSL" on a URL: checked turns a URL without scheme or with "http://"
// into "https://", unchecked turns "https://" into "http://"; the scheme is
// compared without regard to case and nothing else of the URL is looked at.
std::string SslUrl(const std::string& url, bool checked);
// The same on the form: cbSSL over cbURL, SendSSL over sendurl.
void SslClick(FormModel& form, std::string_view box);

// A picker's choice into its edit (a target file for mail also attaches
// the target file); false when cancelled.
bool PickFile(FormModel& form, Prompt& prompt, std::string_view edit, const std::string& folder,
              const std::string& filter);
// The received-files folder of POP3: the folder and "/*.*".
bool PickReceivedFolder(FormModel& form, Prompt& prompt, const std::string& folder);
// "Other Attachments": Add asks for a file, Remove drops the selected entry.
bool AddAttachment(FormModel& form, Prompt& prompt, const std::string& folder);
void RemoveAttachment(FormModel& form);

}  // namespace shell
