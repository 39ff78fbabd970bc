// The keyword evaluator: every step of a formula is compared, prefix by
// prefix, with a fixed list of keywords in a fixed order, and every test
// that holds acts on the step and SELF as the earlier tests left them. The
// order is part of the language: a step may match more than one test.
//
// Around the keyword tests sit three wrappers (quote, pad, trim); a step
// that carries one sets it for itself and every later step of the same
// evaluation.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/database/database.h"
#include "engine/definitions/code_tables.h"
#include "engine/formula/calc.h"
#include "engine/formula/expression_parser.h"
#include "engine/formula/formula.h"
#include "engine/formula/formula_functions.h"
#include "engine/formula/plain_field_formula.h"
#include "engine/reporting/error_log.h"
#include "engine/reporting/error_reporting.h"
#include "engine/state/run_text.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace norq {

namespace {

constexpr size_t kZeroPadSource = 30;
constexpr size_t kBlankPadSource = 150;
constexpr size_t kCommitCell = 5;
constexpr char kSplitFileName[] = "x12_temp_split.txt";

using base::StartsWith;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The text between "<keyword>(" and the step's last character, whatever
// that character is.
std::string Argument(const std::string& step, size_t keywordLength) {
  if (step.size() < keywordLength + 2) return std::string();
  return step.substr(keywordLength + 1, step.size() - keywordLength - 2);
}

// The step from its seventh character: SETID(tag) and GETID(tag) keep the
// closing bracket, so the two still select each other.
std::string TagOf(const std::string& step) {
  return step.size() > 6 ? step.substr(6) : std::string();
}

struct Wrappers {
  bool quote = false;
  std::string_view pad;   // LZP, RZP, LSP, RSP
  std::string_view trim;  // TRIM, ZTRM, NMBR
};

constexpr std::string_view kPadWords[] = {"LZP", "RZP", "LSP", "RSP"};
constexpr std::string_view kTrimWords[] = {"TRIM", "ZTRM", "NMBR"};

// ---------------------------------------------------------------------------
// Translation tables

// @<table> or @<table>(KEEP<n>)
void TranslationLookup(RunState& state, const std::string& step) {
  std::string name = step.substr(1);
  std::string lookup;
  const size_t keep = name.find("(KEEP");
  if (keep != std::string::npos) {
    const size_t digits = keep + 5;
    lookup = KeepVar(state, name.size() > digits
                                ? std::string_view(name).substr(digits, name.size() - digits - 1)
                                : std::string_view());
    name.erase(keep);
  }

  const std::string& directory = state.settings.TrnTabDir;
  const std::string file =
      directory.empty() ? base::NormalizePath(name) : base::JoinPath(directory, name);
  if (file != state.definitions.translationTableName) LoadTrCode(state, file);

  if (!lookup.empty()) state.source.SelfValue = lookup;
  const std::string& partner = state.settings.ePartner;
  bool found = false;
  std::string newCode;
  for (size_t row = 1; row < state.definitions.Trcodegrid.size(); ++row) {
    const TableRow& cells = state.definitions.Trcodegrid[row];
    if (cells[kTrOldCode] == state.source.SelfValue && cells[kTrPartner] == partner) {
      found = true;
      newCode = cells[kTrNewCode];
    }
  }
  if (found) {
    state.source.SelfValue = newCode;
    return;
  }
  ReportElementError(state, TranslationError(ErrorKind::TranslationMiss));
}

// ---------------------------------------------------------------------------
// Conditions

// ERROR50: while a segment RULE is checked for the mandatory-segment test the
// message is only handed back; otherwise it is the counted error S8.
void BusinessRuleError(RunState& state, const std::string& message) {
  state.formula.ConditionMessage = message;
  if (state.formula.ConditionFlag) return;
  // The error names the segment and element in hand, like an element error;
  // CountError writes the AK3 line (code 8) of that segment.
  TranslationError error = TranslationError::WithDetail(ErrorKind::BusinessRule, message);
  PlaceAtElementInHand(state, error);
  CountError(state, error);
}

// SKIP: the crosswalk row being applied does not write its record.
void SkipRecord(RunState& state) {
  const size_t row = state.target.currentFilterRow;
  GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  if (row == 0 || row >= crosswalk.size()) return;
  std::string commit = crosswalk[row][kCommitCell];
  if (commit.empty()) {
    commit = "X";
  } else {
    commit[0] = 'X';
  }
  crosswalk.Set(row, kCommitCell, std::move(commit));
}

enum class CopyOutcome { Copied, NameTaken, Failed };

// Copies from to a new file to; an existing file is never overwritten.
CopyOutcome CopyNewFile(const std::string& from, const std::string& to, std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY);
  if (in < 0) {
    error = "cannot read \"" + from + "\": " + std::strerror(errno);
    return CopyOutcome::Failed;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (out < 0) {
    const int code = errno;
    ::close(in);
    if (code == EEXIST) return CopyOutcome::NameTaken;
    error = "cannot create \"" + to + "\": " + std::strerror(code);
    return CopyOutcome::Failed;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = "cannot read \"" + from + "\": " + std::strerror(errno);
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        error = "cannot write \"" + to + "\": " + std::strerror(errno);
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok) break;
  }
  if (::close(out) != 0 && ok) {
    error = "cannot write \"" + to + "\": " + std::strerror(errno);
    ok = false;
  }
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    return CopyOutcome::Failed;
  }
  return CopyOutcome::Copied;
}

// A copy that fails is written to the error file and counted; the run goes
// on.
void ReportCopyFailure(RunState& state, const std::string& error) {
  ++state.reporting.ErrorCount;
  state.reporting.LogLine = "COPYSOURCEFILE ERROR " + error;
  WriteErrorLog(state);
}

// Copies from into directory as number + "_" + name, taking the first
// number from `number` on whose name is free (number 0: the bare name
// first, then 1_name, 2_name ...). Returns the number used, or -1 when the
// copy failed.
int CopyNumbered(RunState& state, const std::string& from, const std::string& directory,
                 const std::string& name, int number) {
  for (;; ++number) {
    const std::string target =
        base::JoinPath(directory, number == 0 ? name : IntToStr(number) + "_" + name);
    std::string error;
    switch (CopyNewFile(from, target, error)) {
      case CopyOutcome::Copied:
        return number;
      case CopyOutcome::NameTaken:
        break;
      case CopyOutcome::Failed:
        ReportCopyFailure(state, error);
        return -1;
    }
  }
}

// COPYSOURCEFILE(<directory>): the XML source, the part of a split X12
// source written so far, or the source file.
void CopySourceFile(RunState& state, const std::string& directory) {
  const std::string& source = state.source.sourceFileName;
  const std::string sourceName = base::FileNamePart(source);
  if (StartsWith(state.definitions.sourceFormat, "XML") || state.definitions.sourceFormatInfo.xml) {
    CopyNumbered(state, base::NormalizePath(source), directory, sourceName, 0);
    return;
  }
  if (state.definitions.sourceFormatInfo.x12Split) {
    ++state.target.splitCount;
    std::string written = state.files.splitFile.path();
    if (written.empty())
      written = base::NormalizePath(base::DirectoryPart(source)) + kSplitFileName;
    state.files.splitFile.Close();
    // A number already taken in the directory moves this copy, and the
    // ones after it, on to the next free number.
    const int used = CopyNumbered(state, written, directory, sourceName, state.target.splitCount);
    if (used > state.target.splitCount) state.target.splitCount = used;
    RunTargetAction(state, state.target.targetActions.openSplitFile);
    return;
  }
  CopyNumbered(state, base::NormalizePath(source), directory, sourceName, 0);
}

// The sides of IF@<left>=<right>: the first name a side begins with gives
// its value, and a value is never looked at again (a SELF that reads
// "LENGTH10" stays that text). Only the left side may be an EVAL.
std::string ConditionSide(RunState& state, const std::string& side, bool left) {
  if (left && StartsWith(side, "EVAL"))
    return EvalExpression(SubstituteVars(state, Argument(side, 4)));
  if (StartsWith(side, "LENGTH"))
    return IntToStr(static_cast<int64_t>(state.source.SelfValue.size()));
  if (StartsWith(side, "SEGMENT")) return state.recognition.SegmentId;
  if (StartsWith(side, "LOOP")) return state.recognition.LastLoop();
  if (StartsWith(side, "COUNTREC")) return IntToStr(state.target.COUNTREC);
  if (StartsWith(side, "SEGCOUNT")) return IntToStr(state.recognition.segmentUses);
  if (StartsWith(side, "TRIM(SELF)"))
    return std::string(base::TrimBlanksAndControls(state.source.SelfValue));
  if (StartsWith(side, "SELF")) return state.source.SelfValue;
  if (StartsWith(side, "KEEP")) return KeepNamed(state, side);
  return side;
}

// "^EXIT^" in a branch ends the evaluation after this step (and a statement
// list that called it); the branch text is cut before it.
void TakeExit(RunState& state, std::string& branch) {
  if (!Contains(branch, "^EXIT^")) return;
  branch.erase(branch.find("^EXIT"));
  state.formula.exitFlag = true;
}

void RunThenBranch(RunState& state, std::string branch) {
  if (StartsWith(branch, "ERROR50")) BusinessRuleError(state, branch.substr(7));
  if (StartsWith(branch, "COPYSOURCEFILE")) CopySourceFile(state, Argument(branch, 14));
  if (branch == "SKIP") SkipRecord(state);
  if (branch == "FLUSH") RunTargetAction(state, state.target.targetActions.flushOutputBuffer);
  TakeExit(state, branch);
  // The branch text becomes SELF, the word SKIP included; SELF itself is
  // not resolved here.
  if (Contains(branch, "ERROR50")) return;
  state.source.SelfValue = StartsWith(branch, "KEEP") ? KeepNamed(state, branch) : branch;
}

void RunElseBranch(RunState& state, std::string branch) {
  TakeExit(state, branch);
  if (branch == "SELF") {
    // SELF stays as it is.
  } else if (StartsWith(branch, "KEEP")) {
    state.source.SelfValue = KeepNamed(state, branch);
  } else if (!Contains(branch, "ERROR50")) {
    state.source.SelfValue = branch;
  }
  if (branch == "SKIP") SkipRecord(state);
  if (branch == "FLUSH") RunTargetAction(state, state.target.targetActions.flushOutputBuffer);
  if (StartsWith(branch, "ERROR50")) BusinessRuleError(state, branch.substr(7));
}

// IF@<left>=<right>:<then>@ELSE<else>
void RunCondition(RunState& state, const std::string& step) {
  state.formula.exitFlag = false;
  const std::string text = step.substr(3);
  const size_t equals = text.find('=');
  const size_t colon = equals == std::string::npos ? equals : text.find(':', equals + 1);
  if (colon == std::string::npos) {
    throw EngineError("Condition \"" + step + "\" needs the form IF@a=b:c@ELSEd");
  }
  std::string right = text.substr(equals + 1, colon - equals - 1);
  std::string thenBranch = text.substr(colon + 1);
  std::string elseBranch;
  const size_t elseAt = thenBranch.find("@ELSE");
  const bool hasElse = elseAt != std::string::npos;
  if (hasElse) {
    elseBranch = thenBranch.substr(elseAt + 5);
    thenBranch.erase(elseAt);
  }
  if (right == "NULL") right.clear();
  if (thenBranch == "NULL") thenBranch.clear();

  const std::string leftValue = ConditionSide(state, text.substr(0, equals), true);
  const std::string rightValue = ConditionSide(state, right, false);
  if (leftValue == rightValue) {
    RunThenBranch(state, thenBranch);
  } else if (hasElse) {
    // Without @ELSE the else branch is SELF's own value: data, which leaves
    // SELF as it is.
    RunElseBranch(state, elseBranch);
  }
}

// ---------------------------------------------------------------------------
// Control words

// DREPLACE(<any>/<old>/<new>) on the target record being built.
void ReplaceInDestRecord(RunState& state, const std::string& step) {
  const size_t first = step.find('/');
  const size_t second = first == std::string::npos ? first : step.find('/', first + 1);
  if (second == std::string::npos) {
    throw EngineError("DREPLACE step \"" + step + "\" needs the form DREPLACE(x/old/new)");
  }
  const std::string oldText = step.substr(first + 1, second - first - 1);
  std::string newText = step.substr(second + 1);
  if (!newText.empty()) newText.pop_back();
  if (oldText == "NULL" && newText == "NULL") {
    state.target.DestRecord.clear();
    return;
  }
  if (StartsWith(newText, "KEEP")) newText = KeepNamed(state, newText);
  if (oldText.empty()) return;
  std::string& record = state.target.DestRecord;
  for (size_t at = record.find(oldText); at != std::string::npos;
       at = record.find(oldText, at + newText.size())) {
    record.replace(at, oldText.size(), newText);
  }
}

// SETID(<tag>): tags the last kept record, and for XML targets its closing
// tag, which is kept right after it.
void SetOutputTag(RunState& state, const std::string& step) {
  const size_t count = state.target.OutputBuffer.size();
  if (count == 0) return;
  size_t entry = state.target.lastKeptEntry > 0 ? state.target.lastKeptEntry - 1 : count - 1;
  if (entry >= count) entry = count - 1;
  if (state.target.OutputTags.size() < count) state.target.OutputTags.resize(count);
  const std::string tag = TagOf(step);
  state.target.OutputTags[entry] = tag;
  if (StartsWith(state.definitions.destFormat, "XML") && entry + 1 < count)
    state.target.OutputTags[entry + 1] = tag;
}

// GETLEVEL: the level marker of a flattened XML record, or the record
// without its last character.
void TakeLevel(RunState& state) {
  const std::string& record = state.source.Record();
  state.source.SelfValue = record.empty() ? std::string() : record.substr(0, record.size() - 1);
  const size_t marker = record.find(">:HL:==");
  if (marker != std::string::npos) state.source.SelfValue = record.substr(marker + 1);
}

// <marker>@KEEP<n>: the marker and KEEP n become field 4 of the result.
void SetAckMarker(RunState& state, const std::string& step, std::string_view marker) {
  const size_t digits = marker.size() + 5;
  state.reporting.AckMarkers =
      std::string(marker) + "_" +
      KeepVar(state,
              step.size() > digits ? std::string_view(step).substr(digits) : std::string_view());
}

// ---------------------------------------------------------------------------
// One step

// What a keyword test that holds does. Each test of the list has its own.
enum class KeywordAction : uint8_t {
  TranslationLookup,
  KeepRef,
  SourceFileName,
  SctRead,
  SumRead,
  Calc,
  Copy,
  LineEnds,
  Concat,
  CountRec,
  Count,
  DateAdd,
  Date,
  DReplace,
  Eval,
  Partner,
  ExecSql,
  Fdate,
  Getln,
  GetId,
  GetLevel,
  Condition,
  Insert,
  Lower,
  NoLineEnds,
  NoEmptyTags,
  Parse,
  Pos,
  Part,
  ProjectCode,
  Reverse,
  ReceivedAck,
  ReceivedMessageAck,
  Replace,
  Reset,
  SentAck,
  SentMessageAck,
  SegCount,
  Stop,
  Sql,
  StoredProc,
  SetId,
  Today,
  TableName,
  Tsgf,
  Upper,
  Val,
  Prepend,
  Append,
  // The same actions with their arguments read beforehand (see KeywordCall).
  UpperSelf,
  LowerSelf,
  KeepRefNumber,
  SctReadNumber,
  SumReadNumber,
  CalcRead,
};

// Every keyword of the list begins with its own first character and no test
// changes the step, so only the tests of the step's first character can
// hold; they hold in the order of the full list. Which tests hold depends on
// the step's text alone.
template <class Add>
void FindKeywordActions(const std::string& step, Add add) {
  using A = KeywordAction;
  switch (step.empty() ? '\0' : step[0]) {
    case '@':
      if (!StartsWith(step, "@KEEP") && !StartsWith(step, "@SFNAME") && !StartsWith(step, "@SUM") &&
          !StartsWith(step, "@SCT")) {
        add(A::TranslationLookup);
      }
      if (StartsWith(step, "@KEEP")) add(A::KeepRef);
      if (StartsWith(step, "@SFNAME")) add(A::SourceFileName);
      if (StartsWith(step, "@SCT")) add(A::SctRead);
      if (StartsWith(step, "@SUM")) add(A::SumRead);
      break;
    case 'C':
      if (StartsWith(step, "CALC")) add(A::Calc);
      if (StartsWith(step, "COPY")) add(A::Copy);
      if (StartsWith(step, "CRLF")) add(A::LineEnds);
      if (StartsWith(step, "CONCAT")) add(A::Concat);
      if (step == "COUNTREC") add(A::CountRec);
      if (step == "COUNT") add(A::Count);
      break;
    case 'D':
      if (StartsWith(step, "DATEADD")) add(A::DateAdd);
      if (StartsWith(step, "DATE") && !StartsWith(step, "DATEADD")) add(A::Date);
      if (StartsWith(step, "DREPLACE")) add(A::DReplace);
      break;
    case 'E':
      if (StartsWith(step, "EVAL")) add(A::Eval);
      if (step == "EPARTNER") add(A::Partner);
      if (StartsWith(step, "EXECSQL")) add(A::ExecSql);
      break;
    case 'F':
      if (StartsWith(step, "FDATE")) add(A::Fdate);
      break;
    case 'G':
      if (StartsWith(step, "GETLN")) add(A::Getln);
      if (StartsWith(step, "GETID")) add(A::GetId);
      if (StartsWith(step, "GETLEVEL")) add(A::GetLevel);
      break;
    case 'I':
      if (StartsWith(step, "IF@")) add(A::Condition);
      if (StartsWith(step, "INS")) add(A::Insert);
      break;
    case 'L':
      if (StartsWith(step, "LOWER")) add(A::Lower);
      break;
    case 'N':
      if (StartsWith(step, "NOCRLF")) add(A::NoLineEnds);
      if (StartsWith(step, "NOEMTAG")) add(A::NoEmptyTags);
      break;
    case 'P':
      if (StartsWith(step, "PARSE")) add(A::Parse);
      if (StartsWith(step, "POS")) add(A::Pos);
      if (StartsWith(step, "PART")) add(A::Part);
      if (step == "PCODE") add(A::ProjectCode);
      break;
    case 'R':
      if (StartsWith(step, "REVERSE")) add(A::Reverse);
      if (StartsWith(step, "RCVDACK")) add(A::ReceivedAck);
      if (StartsWith(step, "RCVDMSGACK")) add(A::ReceivedMessageAck);
      if (StartsWith(step, "REPLACE")) add(A::Replace);
      if (StartsWith(step, "RESET")) add(A::Reset);
      break;
    case 'S':
      if (StartsWith(step, "SENTACK")) add(A::SentAck);
      if (StartsWith(step, "SENTMSGACK")) add(A::SentMessageAck);
      if (step == "SEGCOUNT") add(A::SegCount);
      if (StartsWith(step, "STOP")) add(A::Stop);
      if (StartsWith(step, "SQL")) add(A::Sql);
      if (StartsWith(step, "STP")) add(A::StoredProc);
      if (StartsWith(step, "SETID")) add(A::SetId);
      break;
    case 'T':
      if (StartsWith(step, "TODAY")) add(A::Today);
      if (step == "TNAME") add(A::TableName);
      if (StartsWith(step, "TSGF")) add(A::Tsgf);
      break;
    case 'U':
      if (StartsWith(step, "UPPER")) add(A::Upper);
      break;
    case 'V':
      if (StartsWith(step, "VAL")) add(A::Val);
      break;
    case '-':
      add(A::Prepend);
      break;
    case '+':
      add(A::Append);
      break;
    default:
      break;
  }
}

// One action of a step, with the arguments read beforehand where the action
// has a read form: the variable number of @KEEP, @SCT and @SUM, the
// expression and decimals of CALC.
struct KeywordCall {
  KeywordAction action = KeywordAction::Append;
  size_t number = 0;
  int32_t decimals = 0;
  std::shared_ptr<const VariableText> expression;
};

std::string_view FromPosition(std::string_view text, size_t n) {
  return n < text.size() ? text.substr(n) : std::string_view();
}

// The read form of an action, when the step allows one.
KeywordCall ReadCall(const std::string& step, KeywordAction action) {
  using A = KeywordAction;
  KeywordCall call;
  call.action = action;
  switch (action) {
    case A::Upper:
    case A::Lower:
      // UPPER(SELF): the case change of SELF itself (the argument is the text
      // after the keyword's six characters, less the step's last one).
      if (step.size() == 11 && step.compare(6, 4, "SELF") == 0) {
        call.action = action == A::Upper ? A::UpperSelf : A::LowerSelf;
      }
      break;
    case A::KeepRef:
      if ((call.number = VariableNumberOf(FromPosition(step, 5), 499)) != 0) {
        call.action = A::KeepRefNumber;
      }
      break;
    case A::SctRead:
      if ((call.number = VariableNumberOf(FromPosition(step, 4), 99)) != 0) {
        call.action = A::SctReadNumber;
      }
      break;
    case A::SumRead:
      if ((call.number = VariableNumberOf(FromPosition(step, 4), 99)) != 0) {
        call.action = A::SumReadNumber;
      }
      break;
    case A::Calc:
      if (const std::optional<CalcArguments> read = ReadCalcArguments(step)) {
        call.action = A::CalcRead;
        call.expression = ReadCalcExpression(read->expression);
        call.decimals = read->decimals;
      }
      break;
    default:
      break;
  }
  return call;
}

void RunKeywordCall(RunState& state, const KeywordCall& call, const std::string& text) {
  using A = KeywordAction;
  // The functions take the step as the evaluator hands it; none of them
  // changes it (see formula_functions.h).
  std::string& step = const_cast<std::string&>(text);
  switch (call.action) {
    case A::TranslationLookup:
      TranslationLookup(state, step);
      break;
    case A::KeepRef:
      KeywordKeepRef(state, step);
      break;
    case A::SourceFileName:
      state.source.SelfValue = base::FileNamePart(state.source.sourceFileName);
      break;
    case A::SctRead:
      KeywordSctRead(state, step);
      break;
    case A::SumRead:
      KeywordSumRead(state, step);
      break;
    case A::Calc:
      KeywordCalc(state, step);
      break;
    case A::Copy:
      KeywordCopy(state, step);
      break;
    case A::LineEnds:
      state.target.noLineEnd = false;
      break;
    case A::Concat:
      KeywordConcat(state, step);
      break;
    case A::CountRec:
      state.source.SelfValue = IntToStr(state.target.COUNTREC);
      break;
    case A::Count:
      state.source.SelfValue = IntToStr(state.target.COUNT);
      state.target.COUNT = 0;
      break;
    case A::DateAdd:
      KeywordDateAdd(state, step);
      break;
    case A::Date:
      KeywordDate(state, step);
      break;
    case A::DReplace:
      ReplaceInDestRecord(state, step);
      break;
    case A::Eval:
      KeywordEval(state, step);
      break;
    case A::Partner:
      state.source.SelfValue = state.settings.ePartner;
      break;
    case A::ExecSql:
      ExecSqlAction(state, step);
      break;
    case A::Fdate:
      KeywordFdate(state, step);
      break;
    case A::Getln:
      KeywordGetln(state, step);
      break;
    case A::GetId:
      state.target.GetIdSelection = TagOf(step);
      break;
    case A::GetLevel:
      TakeLevel(state);
      break;
    case A::Condition:
      RunCondition(state, step);
      break;
    case A::Insert:
      InsertAction(state, step);
      break;
    case A::Lower:
      KeywordLower(state, step);
      break;
    case A::NoLineEnds:
      state.target.noLineEnd = true;
      break;
    case A::NoEmptyTags:
      state.target.noEmptyTags = true;
      break;
    case A::Parse:
      KeywordParse(state, step);
      break;
    case A::Pos:
      KeywordPos(state, step);
      break;
    case A::Part:
      KeywordPart(state, step);
      break;
    case A::ProjectCode:
      state.source.SelfValue = state.settings.ProjectCode;
      break;
    case A::Reverse:
      KeywordReverse(state, step);
      break;
    case A::ReceivedAck:
      SetAckMarker(state, step, "RCVDACK");
      break;
    case A::ReceivedMessageAck:
      SetAckMarker(state, step, "RCVDMSGACK");
      break;
    case A::Replace:
      KeywordReplace(state, step);
      break;
    case A::Reset:
      ResetVars(state, Argument(step, 5));
      break;
    case A::SentAck:
      SetAckMarker(state, step, "SENTACK");
      break;
    case A::SentMessageAck:
      SetAckMarker(state, step, "SENTMSGACK");
      break;
    case A::SegCount:
      state.source.SelfValue = IntToStr(state.recognition.segmentUses);
      break;
    case A::Stop:
      state.formula.STOP = true;
      break;
    case A::Sql:
      SqlAction(state, step);
      break;
    case A::StoredProc:
      state.source.SelfValue = StoredProcAction(state, step);
      break;
    case A::SetId:
      SetOutputTag(state, step);
      break;
    case A::Today:
      KeywordToday(state, step);
      break;
    case A::TableName:
      state.source.SelfValue = state.definitions.translationTableTitle;
      break;
    case A::Tsgf:
      KeywordTsgf(state, step);
      break;
    case A::Upper:
      KeywordUpper(state, step);
      break;
    case A::Val:
      KeywordVal(state, step);
      break;
    case A::Prepend:
      KeywordPrepend(state, step);
      break;
    case A::Append:
      KeywordAppend(state, step);
      break;
    case A::UpperSelf:
      state.source.SelfValue = base::ToUpperAscii(state.source.SelfValue);
      break;
    case A::LowerSelf:
      state.source.SelfValue = base::ToLowerAscii(state.source.SelfValue);
      break;
    case A::KeepRefNumber:
      state.source.SelfValue = state.formula.KeepVars[call.number];
      break;
    case A::SctReadNumber:
      KeywordSctRead(state, call.number);
      break;
    case A::SumReadNumber:
      KeywordSumRead(state, call.number);
      break;
    case A::CalcRead:
      KeywordCalc(state, *call.expression, call.decimals);
      break;
  }
}

void ApplyTrim(std::string& self, std::string_view trim) {
  if (trim == "TRIM") {
    self = std::string(base::TrimBlanksAndControls(self));
  } else if (trim == "ZTRM") {
    self.erase(0, self.find_first_not_of('0'));
  } else if (trim == "NMBR") {
    self.erase(std::remove_if(self.begin(), self.end(), [](char c) { return c < '0' || c > '9'; }),
               self.end());
  }
}

void ApplyPad(std::string& self, std::string_view pad, int padLength) {
  if (pad.empty() || padLength <= 0) return;
  const size_t length = static_cast<size_t>(padLength);
  if (self.size() < length) {
    const bool zeros = pad == "LZP" || pad == "RZP";
    const size_t count = std::min(length - self.size(), zeros ? kZeroPadSource : kBlankPadSource);
    const char fill = zeros ? '0' : ' ';
    if (pad[0] == 'L') {
      self.insert(0, count, fill);
    } else {
      self.append(count, fill);
    }
  }
  if (self.size() > length) self.resize(length);
}

// The text between "<keyword>(" and the step's last character, as Argument.
std::string_view ArgumentOf(std::string_view step, size_t keywordLength) {
  if (step.size() < keywordLength + 2) return {};
  return step.substr(keywordLength + 1, step.size() - keywordLength - 2);
}

// The wrappers a step carries, outermost first: QSTR(LZP(TRIM(x))); what
// is left inside them is the step the keyword tests see.
struct StepWrappers {
  bool quote = false;
  std::string_view pad;
  std::string_view trim;
  std::string_view inner;
};

StepWrappers WrappersOf(std::string_view text) {
  StepWrappers found;
  found.inner = text;
  std::string_view& inner = found.inner;
  if (StartsWith(inner, "QSTR")) {
    found.quote = true;
    if (inner.size() > 4) inner = ArgumentOf(inner, 4);
  }
  for (const std::string_view pad : kPadWords) {
    if (!StartsWith(inner, pad)) continue;
    found.pad = pad;
    if (inner.size() > 3) inner = ArgumentOf(inner, 3);
    break;
  }
  for (const std::string_view trim : kTrimWords) {
    if (!StartsWith(inner, trim)) continue;
    found.trim = trim;
    if (inner.size() > 4) inner = ArgumentOf(inner, 4);
    break;
  }
  return found;
}

// The pad word a formula consists of, or nothing.
std::string_view PadWordOf(std::string_view formula) {
  const auto* found = std::find(std::begin(kPadWords), std::end(kPadWords), formula);
  return found == std::end(kPadWords) ? std::string_view() : *found;
}

}  // namespace

// A formula whose steps before the last do nothing, and whose last step
// reads one counter, padded or not: the record count (COUNTREC), a count
// (@SCT<n>) or a sum (@SUM<n>), the totals of a trailer record. Its value is
// written from the counter without SELF where the counter holds a whole
// number.
struct CounterFieldFormula {
  enum class Counter : uint8_t { Records, Count, Sum };
  Counter counter = Counter::Records;
  size_t number = 0;  // of the count or sum
  // The pad word, as the plain formula that pads the counter's text.
  PlainFieldFormula pad;
};

// The keyword steps of a formula in order: the wrappers each sets (for
// itself and the steps after it), the step inside them and the actions of
// the keyword tests that hold for it.
struct KeywordProgram {
  struct Step {
    bool quote = false;
    std::string_view pad;   // one of kPadWords, or none
    std::string_view trim;  // one of kTrimWords, or none
    std::string text;
    std::vector<KeywordCall> calls;
  };
  std::vector<Step> steps;
  std::optional<PlainFieldFormula> plain;  // when the program reads as one
  std::optional<CalcFieldFormula> calc;    // likewise
  std::optional<CounterFieldFormula> counter;
};

namespace {

// A step's pad word as the plain formula that pads: SELF, neither trimmed
// nor its case changed.
PlainFieldFormula PadOfStep(const KeywordProgram::Step& step) {
  PlainFieldFormula pad;
  if (!step.pad.empty()) {
    const bool zeros = step.pad == "LZP" || step.pad == "RZP";
    pad.pads = true;
    pad.fillFirst = step.pad[0] == 'L';
    pad.fill = zeros ? '0' : ' ';
    pad.fillLimit = zeros ? kZeroPadSource : kBlankPadSource;
  }
  return pad;
}

// The plain reading of a program, as RunKeywordSteps would run it: the
// wrappers of the last step apply once, after its calls.
std::optional<PlainFieldFormula> ReadPlainField(const KeywordProgram& program) {
  PlainFieldFormula plain;
  for (size_t at = 0; at < program.steps.size(); ++at) {
    const KeywordProgram::Step& step = program.steps[at];
    const bool wrapped = step.quote || !step.pad.empty() || !step.trim.empty();
    if (at + 1 < program.steps.size()) {
      if (wrapped || !step.calls.empty()) return std::nullopt;
      continue;
    }
    if (step.quote || (!step.trim.empty() && step.trim != "TRIM" && step.trim != "ZTRM")) {
      return std::nullopt;
    }
    plain = PadOfStep(step);
    plain.trim = step.trim == "TRIM"   ? PlainFieldFormula::Trim::Blanks
                 : step.trim == "ZTRM" ? PlainFieldFormula::Trim::Zeros
                                       : PlainFieldFormula::Trim::None;
    for (const KeywordCall& call : step.calls) {
      switch (call.action) {
        case KeywordAction::KeepRefNumber:
          plain.keep = call.number;
          plain.caseChange = PlainFieldFormula::Case::Unchanged;
          break;
        case KeywordAction::UpperSelf:
          plain.caseChange = PlainFieldFormula::Case::Upper;
          break;
        case KeywordAction::LowerSelf:
          plain.caseChange = PlainFieldFormula::Case::Lower;
          break;
        default:
          return std::nullopt;
      }
    }
  }
  return plain;
}

// The last step of a program whose only work is one call in that step,
// then the step's pad: every earlier step does nothing, the last one neither
// quotes nor trims. Null for any other program.
const KeywordProgram::Step* OneCallStep(const KeywordProgram& program) {
  if (program.steps.empty()) return nullptr;
  for (size_t at = 0; at + 1 < program.steps.size(); ++at) {
    const KeywordProgram::Step& step = program.steps[at];
    if (step.quote || !step.pad.empty() || !step.trim.empty() || !step.calls.empty()) {
      return nullptr;
    }
  }
  const KeywordProgram::Step& step = program.steps.back();
  if (step.quote || !step.trim.empty() || step.calls.size() != 1) return nullptr;
  return &step;
}

// The CALC reading of a program, as RunKeywordSteps would run it: the one
// call, then the pad of the last step.
std::optional<CalcFieldFormula> ReadCalcField(const KeywordProgram& program) {
  const KeywordProgram::Step* last = OneCallStep(program);
  if (!last) return std::nullopt;
  const KeywordProgram::Step& step = *last;
  const KeywordCall& call = step.calls.front();
  if (call.action != KeywordAction::CalcRead || !call.expression) return std::nullopt;
  CalcFieldFormula calc;
  calc.expression = call.expression.get();
  calc.decimals = call.decimals;
  calc.pad = PadOfStep(step);
  return calc;
}

// The counter reading of a program, as RunKeywordSteps would run it: the
// one call, then the pad of the last step.
std::optional<CounterFieldFormula> ReadCounterField(const KeywordProgram& program) {
  const KeywordProgram::Step* last = OneCallStep(program);
  if (!last) return std::nullopt;
  const KeywordProgram::Step& step = *last;
  const KeywordCall& call = step.calls.front();
  using Counter = CounterFieldFormula::Counter;
  CounterFieldFormula counter;
  switch (call.action) {
    case KeywordAction::CountRec:
      counter.counter = Counter::Records;
      break;
    case KeywordAction::SctReadNumber:
      counter.counter = Counter::Count;
      break;
    case KeywordAction::SumReadNumber:
      counter.counter = Counter::Sum;
      break;
    default:
      return std::nullopt;
  }
  counter.number = call.number;
  counter.pad = PadOfStep(step);
  return counter;
}

// A counter's text as the evaluator writes it, to digits
// (kWholeAccumulatorRoom bytes), a sum then started again as the evaluator
// starts it; 0, with nothing done, where the count or sum is no whole
// number.
size_t ReadCounterText(RunState& state, const CounterFieldFormula& formula, char* digits) {
  using Counter = CounterFieldFormula::Counter;
  if (formula.counter == Counter::Records) {
    return static_cast<size_t>(
        std::to_chars(digits, digits + kWholeAccumulatorRoom, state.target.COUNTREC).ptr - digits);
  }
  const size_t size = WholeAccumulatorText(state.formula.accumulators[formula.number], digits);
  if (size != 0 && formula.counter == Counter::Sum) SumRead(state, formula.number);
  return size;
}

// As ApplyPad: short values get the fill (at most so many), long ones are cut.
void PadFieldValue(const PlainFieldFormula& pad, int padLength, std::string& value) {
  if (!pad.pads || padLength <= 0) return;
  const auto length = static_cast<size_t>(padLength);
  if (value.size() < length) {
    const size_t count = std::min(length - value.size(), pad.fillLimit);
    if (pad.fillFirst) {
      value.insert(0, count, pad.fill);
    } else {
      value.append(count, pad.fill);
    }
  }
  if (value.size() > length) value.resize(length);
}

}  // namespace

std::shared_ptr<const KeywordProgram> ReadKeywordSteps(std::string_view formula) {
  auto program = std::make_shared<KeywordProgram>();
  size_t start = 0;
  while (start <= formula.size()) {
    size_t bar = formula.find('|', start);
    if (bar == std::string_view::npos) bar = formula.size();
    if (bar > start) {
      const StepWrappers wrappers = WrappersOf(formula.substr(start, bar - start));
      KeywordProgram::Step& step = program->steps.emplace_back();
      step.quote = wrappers.quote;
      step.pad = wrappers.pad;
      step.trim = wrappers.trim;
      step.text.assign(wrappers.inner);
      FindKeywordActions(step.text, [&step](KeywordAction action) {
        step.calls.push_back(ReadCall(step.text, action));
      });
    }
    start = bar + 1;
  }
  program->plain = ReadPlainField(*program);
  program->calc = ReadCalcField(*program);
  program->counter = ReadCounterField(*program);
  return program;
}

const PlainFieldFormula* PlainFieldFormulaOf(const KeywordProgram& program) {
  return program.plain ? &*program.plain : nullptr;
}

const CalcFieldFormula* CalcFieldFormulaOf(const KeywordProgram& program) {
  return program.calc ? &*program.calc : nullptr;
}

const CounterFieldFormula* CounterFieldFormulaOf(const KeywordProgram& program) {
  return program.counter ? &*program.counter : nullptr;
}

bool EvalCounterFieldFormula(RunState& state, const CounterFieldFormula& formula, int padLength,
                             std::string& value) {
  char digits[kWholeAccumulatorRoom];
  const size_t size = ReadCounterText(state, formula, digits);
  if (size == 0) return false;
  state.formula.exitFlag = false;
  value.assign(digits, size);
  PadFieldValue(formula.pad, padLength, value);
  return true;
}

bool WriteCounterFieldFormula(RunState& state, const CounterFieldFormula& formula, int padLength,
                              char* out, size_t room) {
  char digits[kWholeAccumulatorRoom];
  const size_t size = ReadCounterText(state, formula, digits);
  if (size == 0) return false;
  PutPlainFieldFormula(state, formula.pad, std::string_view(digits, size), padLength, out, room);
  return true;
}

bool EvalCalcFieldFormula(RunState& state, const CalcFieldFormula& formula, std::string_view self,
                          int padLength, std::string& value) {
  state.formula.exitFlag = false;
  if (!PlannedCalcInto(state, *formula.expression, self, formula.decimals, value)) return false;
  PadFieldValue(formula.pad, padLength, value);
  return true;
}

std::string_view EvalPlainFieldFormula(RunState& state, const PlainFieldFormula& formula,
                                       std::string_view self, int padLength, std::string& scratch) {
  const PlainFieldValue parts = ReadPlainFieldValue(state, formula, self, padLength);
  if (parts.fill == 0 && formula.caseChange == PlainFieldFormula::Case::Unchanged) {
    return parts.value;
  }
  scratch.resize(parts.value.size() + parts.fill);
  scratch.resize(WritePlainFieldValue(formula, parts, scratch.data(), scratch.size()));
  return scratch;
}

size_t WritePlainFieldFormula(RunState& state, const PlainFieldFormula& formula,
                              std::string_view self, int padLength, char* out, size_t room) {
  return PutPlainFieldFormula(state, formula, self, padLength, out, room);
}

namespace {

void RunKeywordSteps(RunState& state, const KeywordProgram& program, int padLength) {
  Wrappers wrappers;
  try {
    for (const KeywordProgram::Step& step : program.steps) {
      if (state.formula.exitFlag) break;
      if (step.quote) wrappers.quote = true;
      if (!step.pad.empty()) wrappers.pad = step.pad;
      if (!step.trim.empty()) wrappers.trim = step.trim;
      for (const KeywordCall& call : step.calls) RunKeywordCall(state, call, step.text);
      if (!wrappers.trim.empty()) ApplyTrim(state.source.SelfValue, wrappers.trim);
      if (!wrappers.pad.empty() && padLength > 0)
        ApplyPad(state.source.SelfValue, wrappers.pad, padLength);
      if (wrappers.quote) {
        state.source.SelfValue.insert(0, 1, '\'');
        state.source.SelfValue += '\'';
      }
    }
  } catch (const FormulaEvaluationEnded&) {
    // An empty date: the rest of the formula is not applied.
  }
}

}  // namespace

void EvalFormula(RunState& state, std::string_view currentFormula, int padLength) {
  state.formula.exitFlag = false;
  // A bare pad word (the commonest formula of a fixed-length field) pads in
  // code: no keyword test holds for it, and no other step follows.
  if (const std::string_view pad = PadWordOf(currentFormula); !pad.empty()) {
    ApplyPad(state.source.SelfValue, pad, padLength);
    return;
  }
  // The program is read before any step runs: a step may change what the
  // caller's text refers to.
  std::shared_ptr<const KeywordProgram> spare;
  RunKeywordSteps(state, CachedKeywordSteps(state, currentFormula, spare), padLength);
}

void EvalFormula(RunState& state, const KeywordProgram& program, int padLength) {
  // A bare pad word reads as one step that only pads: the same as above.
  state.formula.exitFlag = false;
  RunKeywordSteps(state, program, padLength);
}

const KeywordProgram& CachedKeywordSteps(RunState& state, std::string_view formula,
                                         std::shared_ptr<const KeywordProgram>& spare) {
  FormulaCache& cache = FormulaCacheOf(state);
  if (cache.kept) {
    if (const KeywordProgram* kept = KeptReading(cache.kept->keywordSteps, formula)) return *kept;
  }
  return CachedReading(cache.keywordSteps, formula, ReadKeywordSteps, spare);
}

}  // namespace norq
