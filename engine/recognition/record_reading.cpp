// The driver's side of source reading: the reader itself knows the formats;
// here it is opened on the run's files, fed the run's separators and split
// file, and every record it hands out is counted.
#include "engine/recognition/record_reading.h"

#include "engine/core/engine_error.h"
#include "engine/formula/formula.h"
#include "platform/base/errors.h"

namespace norq {
namespace {

// Every source character read in X12_SPLIT mode goes to whatever split file
// the run has open at that moment.
class SplitFileSink : public SplitSink {
 public:
  explicit SplitFileSink(OutputFile& file) : file_(file) {}
  void Write(std::string_view bytes) override {
    if (file_.IsOpen()) file_.Write(bytes);
  }

 private:
  OutputFile& file_;
};

}  // namespace

void DecodeSourceFormatWord(RunState& state) {
  // The word was taken apart when the definition was read; a run without a
  // source definition reads plain lines.
  if (state.settings.SourceMapFile.empty()) state.definitions.sourceFormatInfo = SourceFormat();
}

void OpenSource(RunState& state) {
  if (state.definitions.sourceFormatInfo.x12Split && !state.files.splitSink)
    state.files.splitSink = std::make_unique<SplitFileSink>(state.files.splitFile);
  // A FORM marker "^start^length^formula^" numbers its lines by a formula
  // evaluated on the marked slice of the line.
  state.files.sourceReader.SetFormulaEvaluator(
      [&state](const std::string& self, const std::string& formula) {
        const std::string saved = std::move(state.source.SelfValue);
        state.source.SelfValue = self;
        EvalFormula(state, formula, 0);
        std::string lineNumber = std::move(state.source.SelfValue);
        state.source.SelfValue = saved;
        return lineNumber;
      });
  try {
    state.files.sourceReader.Open(state.source.sourcePath, state.definitions.sourceFormatInfo,
                                  state.source.separators, state.files.splitSink.get());
  } catch (const base::FileError& e) {
    throw EngineError("Source file \"" + state.source.sourcePath + "\": " + e.what(), e.path());
  }
}

void SetSourceSeparators(RunState& state) {
  SetEdifactSeparators(state.source.separators, state.definitions.sourceFormatInfo);
}

// A file error goes on as it is; any other error of the reader (a FORM
// formula's result, say) names the source.
void RaiseReadError(const RunState& state) {
  try {
    throw;
  } catch (const base::FileError&) {
    throw;
  } catch (const std::runtime_error& e) {
    throw EngineError(e.what(), state.source.sourcePath);
  }
}

// Both may move or drop the reader's buffer: a record in hand that is
// still a view into it is put into text first.
bool SourceAtEnd(RunState& state) {
  state.source.Record();
  return state.files.sourceReader.AtEnd();
}

void CloseSource(RunState& state) noexcept {
  state.source.Record();
  state.files.sourceReader.Close();
}

}  // namespace norq
