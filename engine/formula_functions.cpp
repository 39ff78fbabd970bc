// The functions are not written yet: each leaves SELF as it is.
#include "engine/formula_functions.h"

namespace norq {

void KeywordParse(RunState& state, std::string& step) {}
void KeywordReverse(RunState& state, std::string& step) {}
void KeywordCalc(RunState& state, std::string& step) {}
void KeywordCopy(RunState& state, std::string& step) {}
void KeywordPos(RunState& state, std::string& step) {}
void KeywordPart(RunState& state, std::string& step) {}
void KeywordPrepend(RunState& state, std::string& step) {}
void KeywordAppend(RunState& state, std::string& step) {}
void KeywordLower(RunState& state, std::string& step) {}
void KeywordUpper(RunState& state, std::string& step) {}
void KeywordToday(RunState& state, std::string& step) {}
void KeywordFdate(RunState& state, std::string& step) {}
void KeywordDateAdd(RunState& state, std::string& step) {}
void KeywordDate(RunState& state, std::string& step) {}
void KeywordGetln(RunState& state, std::string& step) {}
void KeywordKeepRef(RunState& state, std::string& step) {}
void KeywordConcat(RunState& state, std::string& step) {}
void KeywordVal(RunState& state, std::string& step) {}
void KeywordSctRead(RunState& state, std::string& step) {}
void KeywordSumRead(RunState& state, std::string& step) {}
void KeywordEval(RunState& state, std::string& step) {}
void KeywordReplace(RunState& state, std::string& step) {}
void KeywordTsgf(RunState& state, std::string& step) {}

}  // namespace norq
