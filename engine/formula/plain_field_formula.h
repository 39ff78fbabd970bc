// The plain reading of a field formula (see PlainFieldFormulaOf in
// formula.h) and how its value is worked out, inline: the record builder
// writes most fields of a fixed-length record through it. The reading of a
// CALC field formula too, whose result is padded the plain way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/state/run_state.h"
#include "engine/state/run_text.h"
#include "platform/base/text.h"

namespace norq {

// A formula whose steps before the last do nothing (no keyword test holds
// for them, no wrapper), and whose last step only takes SELF or a KEEP
// variable, changes the case of ASCII letters, trims (TRIM, ZTRM) and pads.
struct PlainFieldFormula {
  enum class Case : uint8_t { Unchanged, Upper, Lower };
  enum class Trim : uint8_t { None, Blanks, Zeros };  // none, TRIM, ZTRM
  size_t keep = 0;  // the KEEP variable the value comes from; 0: SELF
  Case caseChange = Case::Unchanged;
  Trim trim = Trim::None;
  // The pad word read as ApplyPad reads it: fills short values with fill,
  // in front or behind, at most fillLimit of it.
  bool pads = false;
  bool fillFirst = false;
  char fill = ' ';
  size_t fillLimit = 0;
};

// A formula whose steps before the last do nothing, and whose last step is
// one CALC, padded or not: its value is worked out from the field's value
// as it stands, without SELF, where the arithmetic reads it (every value a
// plain number).
struct VariableText;
struct CalcFieldFormula {
  const VariableText* expression = nullptr;  // held by the program's call
  int32_t decimals = 0;
  // The pad word, as the plain formula that pads the CALC's result: SELF,
  // neither trimmed nor its case changed.
  PlainFieldFormula pad;
};

// A plain formula's value in pieces: the value itself, trimmed and cut, its
// case still to change, and the fill in front of it or behind it.
struct PlainFieldValue {
  std::string_view value;
  size_t fill = 0;
};

// Both parts are inlined into their callers: a field's formula then costs
// no calls but those that copy bytes.
[[gnu::always_inline]] inline PlainFieldValue ReadPlainFieldValue(RunState& state,
                                                                  const PlainFieldFormula& formula,
                                                                  std::string_view self,
                                                                  int padLength) {
  state.formula.exitFlag = false;
  PlainFieldValue parts;
  std::string_view& value = parts.value;
  value = formula.keep == 0 ? self : state.formula.KeepVars[formula.keep];
  // Trimming looks at blanks, controls and zeros, which a case change of
  // ASCII letters leaves alone: the value is trimmed before it is copied.
  if (formula.trim == PlainFieldFormula::Trim::Blanks) {
    value = base::TrimBlanksAndControls(value);
  } else if (formula.trim == PlainFieldFormula::Trim::Zeros) {
    value.remove_prefix(std::min(value.find_first_not_of('0'), value.size()));
  }
  // As ApplyPad: short values get the fill (at most so many), long ones are cut.
  if (formula.pads && padLength > 0) {
    const auto length = static_cast<size_t>(padLength);
    if (value.size() < length) {
      parts.fill = std::min(length - value.size(), formula.fillLimit);
    } else {
      value = value.substr(0, length);
    }
  }
  return parts;
}

// Writes the pieces, cut after room bytes; gives the bytes written.
[[gnu::always_inline]] inline size_t WritePlainFieldValue(const PlainFieldFormula& formula,
                                                          const PlainFieldValue& parts, char* out,
                                                          size_t room) {
  size_t at = 0;
  if (formula.fillFirst && parts.fill > 0) {
    at = std::min(parts.fill, room);
    run_text::Set(out, formula.fill, at);
  }
  const size_t take = std::min(parts.value.size(), room - at);
  const char* from = parts.value.data();
  switch (formula.caseChange) {
    case PlainFieldFormula::Case::Unchanged:
      run_text::Copy(out + at, from, take);
      break;
    case PlainFieldFormula::Case::Upper:
      for (size_t i = 0; i < take; ++i) out[at + i] = base::UpperAscii(from[i]);
      break;
    case PlainFieldFormula::Case::Lower:
      for (size_t i = 0; i < take; ++i) out[at + i] = base::LowerAscii(from[i]);
      break;
  }
  at += take;
  if (!formula.fillFirst && parts.fill > 0) {
    const size_t fill = std::min(parts.fill, room - at);
    run_text::Set(out + at, formula.fill, fill);
    at += fill;
  }
  return at;
}

// WritePlainFieldFormula (formula.h), inline.
[[gnu::always_inline]] inline size_t PutPlainFieldFormula(RunState& state,
                                                          const PlainFieldFormula& formula,
                                                          std::string_view self, int padLength,
                                                          char* out, size_t room) {
  return WritePlainFieldValue(formula, ReadPlainFieldValue(state, formula, self, padLength), out,
                              room);
}

}  // namespace norq
