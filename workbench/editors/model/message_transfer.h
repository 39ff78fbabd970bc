// A message's other representations: the tab-delimited file of its rows
// (export and import), an IDoc parser description (import) and single
// segments copied out of another definition file.
#pragma once

#include <string>
#include <string_view>

#include "workbench/editors/model/message_editor.h"
#include "workbench/editors/model/message_model.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

inline constexpr std::string_view kNoSaveFileName = "Save file name must be specified";

// The tab-delimited text: per segment row an "S" line, then the "D" lines of
// its elements; every cell followed by a TAB, lines ending CR LF. Element
// rows of no segment are left out.
std::string TabText(const MessageModel& model);

// Appends the rows of a tab-delimited file: the first line for a grid fills
// its last row only when that row is empty. Throws base::FileError.
void loadtabmap(MessageModel& model, const std::string& path);

// Replaces the message by an IDoc parser description. Throws
// base::FileError when the file cannot be read and std::runtime_error (the
// file named) for a description without segments, a number that is not one
// or a type that cannot be a file name; the model is then unchanged.
void loadidoc(MessageModel& model, const std::string& path);

// Appends the segment rows with this id and the element rows of that
// segment read from another definition file. Throws base::FileError.
void loadsegment(MessageModel& model, const std::string& path, const std::string& segmentId);

// The editor's commands: each asks through the prompt, reports a failure
// there and returns whether the message or a file changed.
bool Export1Click(MessageEditor& editor, shell::Prompt& prompt, const std::string& folder = {});
bool Import1Click(MessageEditor& editor, shell::Prompt& prompt, const std::string& folder = {});
bool SpeedButton1Click(MessageEditor& editor, shell::Prompt& prompt, const MessagePlaces& places);

}  // namespace editors
