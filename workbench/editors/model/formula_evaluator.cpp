/*
 * Keeps one formula session for the evaluator form and runs one formula at a time through it.
 * After each run it shows the result, the KEEP values the session holds and the lines that run
 * appended to the error file. The error log is closed around each evaluation, so the file's size
 * before and its text after can be compared on disk.
 */
#include "workbench/editors/model/formula_evaluator.h"

#include <exception>
#include <filesystem>

#include "platform/base/file_update.h"
#include "platform/text/tagged_line.h"

namespace editors {

namespace {

// Returns 0 when the size cannot be read, such as for a file not yet written, so all of its later
// text counts as new.
std::uintmax_t SizeOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

// errorFile_ is declared before session_, so it is already set when the session is given it.
FormulaEvaluator::FormulaEvaluator(const norq::RunSettings& settings, std::string errorFile)
    : errorFile_(std::move(errorFile)), session_(settings, errorFile_) {
  ComboBox1.text = std::string(kFunctionPrompt);
  for (std::string_view line : kFormulaTemplates) ComboBox1.items.emplace_back(line);
}

void FormulaEvaluator::ClearResult() {
  Edit8.text.clear();
  Memo1.lines.clear();
}

void FormulaEvaluator::BitBtn1Click(shell::Prompt& prompt) {
  // The session writes its error file through a buffer: it is closed around
  // the evaluation so what this evaluation counted can be read back.
  Edit8.text.clear();
  // An empty formula clears the session source's SelfValue and leaves the memo and the error file
  // untouched.
  if (Edit7.text.empty()) {
    session_.state().source.SelfValue.clear();
    return;
  }
  auto& log = session_.state().files.errorLog;
  log.CloseQuietly();
  const std::uintmax_t start = SizeOf(errorFile_);
  log.Append(errorFile_, "error file");
  std::string result;
  bool failed = false;
  try {
    result = session_.Evaluate(Edit7.text);
  } catch (const std::exception& error) {
    failed = true;
    prompt.Fail(error.what());
  }
  log.CloseQuietly();
  std::string counted;
  // Only text beyond start, which this evaluation added, is shown, and a file that shrank shows
  // nothing. A read failure leaves nothing to show, and the log is reopened for appending either
  // way.
  try {
    const std::string text = base::ReadWholeFile(errorFile_);
    if (start < text.size()) counted = text.substr(start);
  } catch (const std::exception&) {
  }
  log.Append(errorFile_, "error file");
  if (!failed) {
    Edit8.text = result;
    Memo1.lines = norq::KeepVarLines(session_.state());
  }
  if (!counted.empty()) {
    std::string shown;
    for (const std::string& line : tagged::SplitTaggedLines(counted)) {
      if (!shown.empty()) shown += '\n';
      shown += line;
    }
    prompt.Inform(shown);
  }
}

}  // namespace editors
