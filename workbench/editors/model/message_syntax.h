// The syntax check: brings the two grids of a message into the shape the
// engine reads (element rows attached to their segment, ids unique within a
// segment, positions, M/O/C, separators, element counts, standard codes) and
// offers element rows for empty segments. It corrects; it reports no single
// error. The Check Syntax tool and every message wizard call it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/editors/model/message_model.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

// The validation code list open in the codes editor: its file name and the
// cells of its CODE column.
struct OpenCodeList {
  std::string fileName;
  std::vector<std::string> codes;
};

inline constexpr std::string_view kSyntaxStatus = "ERRORS = 0";

// Runs the check on the model, asking through the prompt before it
// generates element rows. Returns the status text. An answer that is not a
// whole number throws std::invalid_argument "'x' is not a valid integer
// value"; the corrections made before the question stay.
std::string CheckSyntax(MessageModel& model, shell::Prompt& prompt,
                        const std::optional<OpenCodeList>& codes = std::nullopt);

// A whole number as typed (blanks around it allowed), or
// std::invalid_argument naming the text.
long long WholeNumber(std::string_view text);

}  // namespace editors
