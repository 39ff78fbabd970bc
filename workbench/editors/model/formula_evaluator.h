// The formula evaluator as data: a formula tried outside a translation, on a
// formula session that lives as long as the evaluator, so the KEEP values one
// evaluation assigns are there for the next.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/formula/formula.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

inline constexpr std::string_view kEvaluatorCaption = "Formula Evaluator";
inline constexpr std::string_view kFunctionPrompt = "--- Select Function ---";
inline constexpr std::string_view kKeepMemoCaption = "Allocated KEEP Values";

// The reference list of the formula language, for reading only.
inline constexpr std::array<std::string_view, 28> kFormulaTemplates = {
    "KEEPnnn=Function or Value",
    "KEEP@IF@a=b:KEEPnnn(x),IF@a1=b1:KEEPnnn(y),...",
    "@KEEPnnn",
    "CALC@expression@decimals",
    "COPY(KEEPnnn/position/length)",
    "CONCAT(KEEPnnn~VAL(x)~COPY(KEEPnnn/position/length))",
    "EVAL(expression)",
    "IF@a=b:c@ELSEd",
    "LOWER(expression)",
    "UPPER(expression)",
    "PARSE(expression)",
    "PART(KEEPnnn/substring number/separator)",
    "POS(KEEPnnn/KEEPmmm)",
    "REPLACE(KEEPnnn/substring/new substring)",
    "REVERSE(KEEPnnn)",
    "LZP(...)",
    "RZP(...)",
    "LSP(...)",
    "RSP(...)",
    "NMBR(expression)",
    "TRIM(expression)",
    "ZTRM(expression)",
    "TSGF(KEEPnnn)",
    "GETLN(@KEEPnn)",
    "DATE(@KEEPnnn~format)",
    "FDATE(KEEPmmm~KEEPnnn)",
    "DATEADD(KEEPnnn+IntegerD[W,M,Y])",
    "TODAY(format)",
};

class FormulaEvaluator {
 public:
  // errorFile takes the errors the formulas count; what one evaluation adds
  // to it is shown after that evaluation.
  FormulaEvaluator(const norq::RunSettings& settings, std::string errorFile);
  FormulaEvaluator(const FormulaEvaluator&) = delete;
  FormulaEvaluator& operator=(const FormulaEvaluator&) = delete;

  shell::Control ComboBox1;  // the templates
  shell::Control Memo1;      // "KEEP" n "=" value lines
  shell::Control Edit7;      // Formula
  shell::Control Edit8;      // Result

  // Evaluate: Result emptied; an empty formula stops there. Otherwise the
  // session evaluates the formula, Result takes its value and the memo the
  // KEEP values. An error the formula raises is shown with Result left
  // empty; the errors it counted are shown after it.
  void BitBtn1Click(shell::Prompt& prompt);
  // Before a new list is handed over from the routines editor: Result and
  // the memo emptied (the KEEP values stay).
  void ClearResult();

  norq::FormulaSession& session() { return session_; }

 private:
  std::string errorFile_;
  norq::FormulaSession session_;
};

}  // namespace editors
