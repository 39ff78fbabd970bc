// Formula statements and keywords on arbitrary SELF and step text. The input
// is SELF, a line feed, the formula, and optionally a line feed and the
// padding length (the LENGTH of the element the value came from). The
// formula runs as the engine runs a crosswalk FORMULA cell: statements
// first, then the keyword steps on the same text; then once more through the
// workbench's evaluator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/formula/formula.h"
#include "fuzz_definitions.h"

namespace {

std::string_view NextLine(std::string_view& text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = [] {
    fuzz::WriteSupportFiles();
    return true;
  }();
  (void)prepared;

  std::string_view text = fuzz::AsText(data, size);
  const std::string self(NextLine(text));
  const std::string formula(NextLine(text));
  const std::string_view padText = NextLine(text).substr(0, 3);
  int padLength = 0;
  for (char c : padText) {
    if (c < '0' || c > '9') break;
    padLength = padLength * 10 + (c - '0');
  }
  if (fuzz::ReachesOutside(formula)) return -1;

  norq::RunSettings settings;
  settings.TrnTabDir = fuzz::WorkDir().string();
  settings.StdTabDir = fuzz::WorkDir().string();
  settings.JobNum = "7";
  settings.IsaNum = "41";
  settings.ProjectCode = "FUZZ";

  {
    norq::FormulaSession session(settings);
    norq::RunState& state = session.state();
    state.source.SelfValue = self;
    state.source.SetRecord("REC*" + self + "~");
    fuzz::Guarded([&] {
      norq::ProcessKeepList(state, formula);
      norq::EvalFormula(state, formula, padLength);
      norq::SubstituteVars(state, formula);
    });
  }
  {
    norq::FormulaSession session(settings);
    fuzz::Guarded([&] { session.Evaluate(formula); });
  }
  {
    // A field formula read as a plain or a counter formula gives what the
    // evaluator leaves in SELF, SELF itself untouched, and does to the
    // counters what the evaluator does; a counter formula may decline.
    const std::shared_ptr<const norq::KeywordProgram> program = norq::ReadKeywordSteps(formula);
    const norq::PlainFieldFormula* plain = norq::PlainFieldFormulaOf(*program);
    const norq::CounterFieldFormula* counter = norq::CounterFieldFormulaOf(*program);
    if (plain != nullptr || counter != nullptr) {
      norq::FormulaSession general(settings);
      norq::FormulaSession own(settings);
      for (norq::FormulaSession* session : {&general, &own}) {
        norq::RunState& state = session->state();
        state.formula.accumulators.fill(12);
        state.formula.accumulators[2] = 2.5;
        state.formula.KeepVars[3] = self;
        state.target.COUNTREC = 42;
      }
      general.state().source.SelfValue = self;
      norq::EvalFormula(general.state(), *program, padLength);
      own.state().source.SelfValue = "untouched";
      std::string value;
      bool taken = true;
      if (plain != nullptr) {
        std::string scratch;
        value =
            std::string(norq::EvalPlainFieldFormula(own.state(), *plain, self, padLength, scratch));
      } else {
        taken = norq::EvalCounterFieldFormula(own.state(), *counter, padLength, value);
      }
      if (taken && (value != general.state().source.SelfValue ||
                    own.state().formula.accumulators != general.state().formula.accumulators ||
                    own.state().source.SelfValue != "untouched")) {
        std::fprintf(stderr, "the field formula gives \"%s\", the evaluator \"%s\"\n",
                     value.c_str(), general.state().source.SelfValue.c_str());
        std::abort();
      }
    }
  }
  return 0;
}
