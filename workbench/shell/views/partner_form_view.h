// The partner form's own handlers on its window: the choosers beside its
// directory fields, the exclusion of the notification boxes, the column
// widths on resizing and the "Transaction Log" page.
#pragma once

#include <string>

#include "workbench/shell/model/prompt.h"
#include "workbench/shell/views/layout_form.h"

namespace shell {

// homeDir resolves a relative error log directory; folder is where the
// acknowledgement scenario's file dialog starts.
void WirePartnerFormHandlers(TBpForm* form, Prompt& prompt, std::string homeDir,
                             std::string folder);

}  // namespace shell
