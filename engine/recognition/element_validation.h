// Checking an element value against its element row. Every finding is a
// translation error: counted, written to the error file and kept for the
// result; the value goes on to the crosswalk as it is.
#pragma once

#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/recognition/elements.h"
#include "engine/state/run_state.h"

namespace norq {

// Checks SelfValue for element: the row's formula runs on a copy (it acts
// only through KEEP variables and the like), then an empty value passes; the
// characters (codes 32 to 128, or any code from 32 with extended characters
// on), the separators of an X12 source, the PATTERN cell (ValidateElement)
// and the STD CODES list are checked.
void CheckElementValue(RunState& state, const ElementRow& element);

// What each byte is to the character checks, for the run's separators and
// extended-characters setting (built again when they change); neither
// changes while a segment's elements are checked, so the table may be asked
// for once per segment and handed to the checks of each element.
// Asked once for each segment: the question whether the table holds is
// inline, the building out of line.
inline uint32_t CharacterClassesKey(char element, char component, bool extended) {
  return 1u << 24 | (extended ? 1u << 16 : 0u) |
         static_cast<uint32_t>(static_cast<unsigned char>(element)) << 8 |
         static_cast<unsigned char>(component);
}
void BuildElementCharacterClasses(RunState& state);
inline const RecognitionCaches::CharacterClasses& ElementCharacterClasses(RunState& state) {
  const RecognitionCaches::CharacterClasses& classes = state.recognition.caches.characterClasses;
  if (classes.key != CharacterClassesKey(state.source.separators.x12ElementSeparator,
                                         state.source.separators.componentSeparator,
                                         state.settings.extendedCharacters)) {
    BuildElementCharacterClasses(state);
  }
  return classes;
}
void CheckElementValue(RunState& state, const ElementRow& element,
                       const RecognitionCaches::CharacterClasses& classes);

// What each byte is to the character checks (CharacterClasses::of): out of
// range (below 32, or above 128 without extended characters), an X12
// separator, no digit, neither digit nor point.
inline constexpr uint8_t kCharacterOutOfRange = 1;
inline constexpr uint8_t kCharacterSeparator = 2;
inline constexpr uint8_t kCharacterNoDigit = 4;
inline constexpr uint8_t kCharacterNoDigitOrPoint = 8;

// What checking a value asks of its row, read from the row once: whether
// the row lets a value be seen to pass from its bytes alone (no formula, no
// code list, and a pattern of type A, N or R with a length, or none), and
// that pattern's type (0 without one) and lengths.
struct QuickCheck {
  bool applies = false;
  char type = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
};
QuickCheck QuickCheckOf(const ElementRow& element);

// What PassesQuickly decides of a value that is not empty once the classes
// of its bytes are known: has(kinds) tells whether any byte is of one of
// those kinds. Inline, with has inline too, for callers that know the
// classes of a value by other means than its bytes.
template <typename HasClass>
[[gnu::always_inline]] inline bool PassesWithClasses(const QuickCheck& check,
                                                     std::string_view value, HasClass has,
                                                     bool ignoreTrailingBlanks) {
  if (has(kCharacterOutOfRange | kCharacterSeparator)) return false;
  if (check.type == 0) return true;
  const auto length = static_cast<int32_t>(value.size());
  if (length < check.minimum || length > check.maximum) return false;
  if (check.type == 'A') return ignoreTrailingBlanks || value.back() != ' ';
  if (value[0] == '0') return false;
  return !has(check.type == 'N' ? kCharacterNoDigit : kCharacterNoDigitOrPoint);
}

// True when CheckElementValue, given the row check was read from and value
// as SelfValue, would surely report nothing and change nothing; false
// leaves the value to CheckElementValue. Asked for nearly every element:
// inline, one pass over the value's bytes two at a time.
[[gnu::always_inline]] inline bool PassesQuickly(const QuickCheck& check, std::string_view value,
                                                 const RecognitionCaches::CharacterClasses& classes,
                                                 bool ignoreTrailingBlanks) {
  if (!check.applies) return false;
  const size_t size = value.size();
  if (size == 0) return true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
  uint8_t found = 0;
  size_t i = 0;
  for (; i + 2 <= size; i += 2) found |= classes.of[bytes[i]] | classes.of[bytes[i + 1]];
  if (i < size) found |= classes.of[bytes[i]];
  return PassesWithClasses(
      check, value, [found](uint8_t kinds) { return (found & kinds) != 0; }, ignoreTrailingBlanks);
}

#if defined(__SSE2__)
// What the bytes of a sixteen-byte block are, one byte of the result each
// (all ones where it holds): of a code from 32 to 125 (shifted by 96, they
// become the signed bytes -128 to -35), outside them, a digit (shifted by
// 80, "0" to "9" become -128 to -119), a digit or a point.
[[gnu::always_inline]] inline __m128i PrintableBytes(__m128i block) {
  return _mm_cmpgt_epi8(_mm_set1_epi8(-34), _mm_add_epi8(block, _mm_set1_epi8(96)));
}
[[gnu::always_inline]] inline __m128i OutsidePrintableBytes(__m128i block) {
  return _mm_cmpgt_epi8(_mm_add_epi8(block, _mm_set1_epi8(96)), _mm_set1_epi8(-35));
}
[[gnu::always_inline]] inline __m128i DigitBytes(__m128i block) {
  return _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_add_epi8(block, _mm_set1_epi8(80)));
}
// digits: DigitBytes(block).
[[gnu::always_inline]] inline __m128i DigitOrPointBytes(__m128i block, __m128i digits) {
  return _mm_or_si128(digits, _mm_cmpeq_epi8(block, _mm_set1_epi8('.')));
}

// PassesQuickly for a value with sixteen bytes readable from its first (its
// storage goes on past it): a value of up to sixteen bytes is looked at in
// one step, with no loop as long as the value, a longer one byte by byte.
// Its bytes are not classified exactly: any code outside 32 to 125, "^" and
// the two separators of the table (element and component, each in every
// place of its vector) count as a kind the checks report, a few more bytes
// than CharacterClasses::of names; the full check then decides.
[[gnu::always_inline]] inline bool PassesQuicklyWithRoom(
    const QuickCheck& check, std::string_view value,
    const RecognitionCaches::CharacterClasses& classes, __m128i element, __m128i component,
    bool ignoreTrailingBlanks) {
  if (!check.applies) return false;
  const size_t size = value.size();
  if (size == 0) return true;
  if (size > 16) return PassesQuickly(check, value, classes, ignoreTrailingBlanks);
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data()));
  const uint32_t inValue = (1u << size) - 1;
  const auto bitsOf = [inValue](__m128i hits) {
    return static_cast<uint32_t>(_mm_movemask_epi8(hits)) & inValue;
  };
  return PassesWithClasses(
      check, value,
      [&](uint8_t kinds) {
        if ((kinds & (kCharacterOutOfRange | kCharacterSeparator)) != 0) {
          const __m128i outside = OutsidePrintableBytes(block);
          const __m128i special = _mm_or_si128(
              _mm_cmpeq_epi8(block, _mm_set1_epi8('^')),
              _mm_or_si128(_mm_cmpeq_epi8(block, element), _mm_cmpeq_epi8(block, component)));
          return bitsOf(_mm_or_si128(outside, special)) != 0;
        }
        __m128i fits = DigitBytes(block);
        if (kinds == kCharacterNoDigitOrPoint) fits = DigitOrPointBytes(block, fits);
        return bitsOf(fits) != inValue;
      },
      ignoreTrailingBlanks);
}
#endif

// The PATTERN checks of a non-empty SelfValue: a "KEEP" n pattern is taken
// from that variable (raises EngineError for n outside 1..499); "X"
// exclusion, "V" word list, "P" shapes, "T" time (X12), "D" date, and the
// length and character type of A, I, N, R, J, D and T.
void ValidateElement(RunState& state, const ElementRow& element);

// The length part of a pattern (what follows its type letter): "n", or
// "min..max" where a maximum of 9999 means exactly the minimum. False when
// the text gives no length check.
bool ReadPatternLength(std::string_view argument, int32_t& minimum, int32_t& maximum);

}  // namespace norq
