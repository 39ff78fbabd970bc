// Source records: how a source file is cut into records according to the
// format word of its message definition, and the separator set that the
// source carries (UNA and ISA headers change it while reading).
//
// The caller owns the record count: every ReadRecord call that returns true
// is one record read. Title lines and title records are dropped here and are
// never handed out.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace norq {

// One character each. The engine keeps a single instance for the life of the
// library: a source that does not set a separator leaves the previous
// source's value in place.
struct Separators {
  char segmentTerminator = '\'';
  char componentSeparator = ':';
  char releaseCharacter = '?';
  char repetitionCharacter = ' ';  // a blank means no repetitions
  char x12ElementSeparator = '*';
};

enum class SourceKind {
  Lines,    // any word without a reading of its own: one line, one record
  Edifact,  // segments up to the unreleased terminator; UNA; repetitions
  X12,      // segments up to the terminator; the ISA header sets separators
  Fixed,    // "FIXED" + n: records of n characters, or shorter at a line end
  Form,     // lines numbered "L001~" ... within forms
  Tab,      // lines
  TabNsi,   // lines without a segment id: "TAB" TAB line
  Idoc,     // lines; control records get "CONTROL_RECORD" in front
  Sql,      // lines of the query-results file
  Xml,      // lines of the flattened XML file
};

// The format word of a source message definition, taken apart.
struct SourceFormat {
  std::string rawWord;  // as written in the definition
  // The word once the modifiers are gone: "EDIFACT" (also for the form with
  // six service characters), "X12" (also for "X12_SPLIT"), "FORM" (also for
  // "TITLED_FORM" and "HEADER_FORM"), "FIXED80", "TAB", "XMLDTD", ...
  std::string word;
  SourceKind kind = SourceKind::Lines;

  bool crlf1 = false;       // "#13": records end at a carriage return
  bool headerForm = false;  // "HEADER"
  bool titled = false;      // "TITLED": the first line (record) is a title
  bool xml = false;         // word beginning "XML": read the flattened file
  bool x12Split = false;    // "X12_SPLIT": copy every character read

  // "EDIFACT" followed by service characters, in UNA order (up to six).
  std::string edifactCharacters;

  std::size_t fixedLength = 0;  // n of "FIXED" n

  // FORM parameters: the whole word when it held a comma ("FORM,marker,
  // length,lines"). A marker "^start^length^formula^" computes the line
  // number instead of finding a position.
  std::string formParameters;
  std::string formMarker;
  std::size_t formLength = 0;  // 0: no limit
  int formLineCount = 0;       // 0: numbering never starts again
  bool formFormulaMarker = false;
  std::size_t formSliceStart = 1;  // of a formula marker: SELF's slice
  std::size_t formSliceLength = 0;
  std::string formFormula;
};

// Throws std::runtime_error when a number in the FORM parameters (or in a
// formula marker) is not one.
SourceFormat DecodeSourceFormat(const std::string& word);

// Before reading an EDIFACT source: the default set, with the characters of
// "EDIFACT" + six characters in place (1st component separator, 4th release,
// 5th repetition, 6th terminator; 2nd and 3rd unused). Any other source
// keeps the separators it finds.
void SetEdifactSeparators(Separators& separators, const SourceFormat& format);

// Receives, in X12_SPLIT mode, every source character as it is read (segment
// terminators included, line ends left out). All characters of a record have
// been delivered when ReadRecord returns.
class SplitSink {
 public:
  virtual ~SplitSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// SELF and the formula of a FORM marker "^start^length^formula^"; returns the
// formula's result, the line number within the form.
using FormulaEvaluator =
    std::function<std::string(const std::string& self, const std::string& formula)>;

// Database source rows: fills the record and returns true, or returns false
// at the end of the rows.
using RowSource = std::function<bool(std::string& record)>;

class SourceReader {
 public:
  SourceReader();
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // Without one, a FORM formula must be a plain whole number.
  void SetFormulaEvaluator(FormulaEvaluator evaluator);

  // sourceFile may end in "@UNICODE" (UTF-8 or UTF-16 text, with or without
  // byte-order mark): its lines are converted to ISO 8859-2 ("?" for what
  // that code page lacks), empty lines are skipped, and the marker file
  // "unicodeline.inp" is written beside it. The separators object is read
  // and changed while reading; it and the split sink (may be null) must
  // outlive the reader or the next Open. Throws base::FileError naming the
  // file when it cannot be opened.
  void Open(const std::string& sourceFile, const SourceFormat& format, Separators& separators,
            SplitSink* splitSink = nullptr);
  // Before Open: whether no handle of the run writes the source file (see
  // the translator's check that its files stand apart). A regular file has
  // then ended once it has given the bytes it held when it was opened, and
  // is not asked for more.
  void SetSourceUnwritten(bool unwritten) { sourceUnwritten_ = unwritten; }
  // Records come from the rows instead of a file; each row is one record.
  void OpenRows(const SourceFormat& format, Separators& separators, RowSource rows);

  // The next record; false at the end of the source. Pending EDIFACT
  // repetition records come out one per call. Drive the read loop on this
  // result, not on AtEnd(). Raises base::FileError on a read error, and
  // whatever the formula evaluator raises (std::runtime_error when a FORM
  // formula's result is not a whole number).
  bool ReadRecord(std::string& record);
  // The same, but most X12 and EDIFACT segments that lie whole in the
  // buffer are handed out as inBuffer, a view into the buffer, with record
  // left as it was: none that needs a repetition split or goes to a split
  // copy, and no EDIFACT one that holds a "?" (recognition need not look for
  // release pairs in a view). Any other record is put into record, and
  // inBuffer is emptied (data() null). The view holds until the reader is
  // next asked for anything: before it reads on another way, a record
  // still in the view is put into record, so that record holds the last
  // record read once the source has ended. At least kReadableRoom bytes
  // past the view's end may be read (what they hold means nothing), so that
  // blocks of bytes may be loaded past it.
  bool ReadRecordInPlace(std::string& record, std::string_view& inBuffer);
  static constexpr std::size_t kReadableRoom = 64;
  // True when nothing more is left to read. ReadRecord may still return
  // false once when only blanks and line ends remain.
  bool AtEnd();
  void Close();
  bool IsOpen() const { return input_ != nullptr || rows_ != nullptr; }

 private:
  class Input;  // buffered bytes of the source

  [[gnu::noinline]] bool ReadRecordInPlaceOtherwise(std::string& record,
                                                    std::string_view& inBuffer);
  bool ReadRaw(std::string& record);
  bool ReadLineRecord(std::string& record);
  bool ReadEdifact(std::string& record);
  bool ReadX12(std::string& record);
  bool TakeWholeSegment(std::string& record, std::size_t from);
  bool FindWholeSegment(std::size_t from, std::string_view& segment);
  template <bool x12>
  bool FindPlainSegment(std::string_view& segment);
  bool ReadFixed(std::string& record);
  bool ReadCrRecord(std::string& record);
  bool SkipToRecordStart(bool blanksAreData);
  bool SkipBetweenRecords(bool blanksAreData);
  void TakeX12HeaderFromRecord(const std::string& record);
  bool SplitRepetition(std::string& record, std::string& rest) const;
  void ExpandRepetitions(std::string& record);
  void TransformLine(std::string& record);
  void ApplyForm(std::string& record);
  int FormLineFromFormula(const std::string& line);
  void Copy(char c) {
    if (split_ != nullptr) splitBuffer_ += c;
  }
  // Asked after every record: only a split copy with bytes waiting costs
  // a call.
  void FlushSplit() {
    if (split_ != nullptr && !splitBuffer_.empty()) WriteSplit();
  }
  void WriteSplit();

  std::unique_ptr<Input> input_;
  RowSource rows_;
  bool rowsEnded_ = false;
  SourceFormat format_;
  Separators* separators_ = nullptr;
  SplitSink* split_ = nullptr;
  std::string splitBuffer_;
  FormulaEvaluator evaluator_;
  bool sourceUnwritten_ = false;

  bool titlePending_ = false;
  std::deque<std::string> pending_;
  bool idocKeySet_ = false;
  std::string idocKey_;
  // FORM state: the number the next line gets within the current form, or
  // 0 when the next line opens a form (the marker is looked for).
  int formNext_ = 0;
  std::size_t formStart_ = 1;
  bool formHeaderDone_ = false;
  // An X12 or EDIFACT file (not CR-terminated): its segments may be taken
  // whole (TakeWholeSegment).
  bool wholeSegments_ = false;
};

}  // namespace norq
