// The Messages window's syntax check, segment load and tab-delimited file:
// each runs its command over the editor's model and redraws what changed.
#include <stdexcept>

#include "workbench/editors/model/message_syntax.h"
#include "workbench/editors/model/message_transfer.h"
#include "workbench/editors/views/repository_form.h"

namespace editors {

void TRepository::CheckSyntax() {
  CursorToModel();
  std::string status;
  try {
    std::optional<OpenCodeList> codes;
    if (openCodes) codes = openCodes();
    status = editors::CheckSyntax(editor_.model, prompt_, codes);
  } catch (const std::invalid_argument& e) {
    prompt_.Fail(e.what());
  }
  Draw();
  if (!status.empty() && onStatus) onStatus(status);
}

void TRepository::SpeedButton1Click() {
  CursorToModel();
  if (editors::SpeedButton1Click(editor_, prompt_, editor_.places())) Draw();
}

void TRepository::Export1Click() {
  CursorToModel();
  editors::Export1Click(editor_, prompt_, editor_.places().messageFolder);
}

void TRepository::Import1Click() {
  CursorToModel();
  if (editors::Import1Click(editor_, prompt_, editor_.places().messageFolder)) Draw();
}

}  // namespace editors
