#include "engine/io/xml_flattener.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace norq {

namespace {

constexpr std::string_view kAutoSegmentMark = "*AUTOSEG*";
constexpr std::size_t kSegmentCell = 0;
constexpr std::size_t kPositionCell = 1;
constexpr std::size_t kElementCell = 2;

const std::string& CellOf(const std::vector<std::string>& row, std::size_t cell) {
  static const std::string empty;
  return cell < row.size() ? row[cell] : empty;
}

// The flattened file: created empty, written line by line with CR LF.
class FlattenedFile {
 public:
  explicit FlattenedFile(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) Fail("Cannot create file ");
  }
  ~FlattenedFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  FlattenedFile(const FlattenedFile&) = delete;
  FlattenedFile& operator=(const FlattenedFile&) = delete;

  void WriteLine(const std::string& line) {
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
        std::fwrite("\r\n", 1, 2, file_) != 2) {
      Fail("Cannot write file ");
    }
  }

  void Close() {
    std::FILE* file = file_;
    file_ = nullptr;
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) Fail("Cannot write file ");
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    const int err = errno;
    throw base::FileError(what + path_ + ": " + std::strerror(err), path_);
  }

  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace

std::string FlattenedXmlPath(const std::string& xmlInputFile) {
  return base::NormalizePath(base::DirectoryPart(xmlInputFile)) + kFlattenedXmlFileName;
}

std::string FlattenXmlFile(const std::string& xmlInputFile, std::string_view sourceFormat,
                           const XmlDefinitionTable& elements,
                           [[maybe_unused]] int64_t xmlRecLimit) {
  const std::string outputPath = FlattenedXmlPath(xmlInputFile);
  // The output exists (empty) before the document is opened, so a document
  // that cannot be read still leaves no stale lines of an earlier run behind.
  FlattenedFile output(outputPath);

  const bool xsd = sourceFormat == "XMLXSD";
  const bool rnm = sourceFormat == "XMLRNM";

  XmlRecordOptions recordOptions;
  recordOptions.xsdMode = xsd;
  recordOptions.fieldCountStart = xsd ? 0 : -1;
  recordOptions.elements = &elements;
  XmlRecordWriter records(recordOptions,
                          [&output](const std::string& line) { output.WriteLine(line); });

  XmlReadOptions readOptions;
  readOptions.skipFirstLine = rnm;
  readOptions.keepTextBeforeOpeningTag = !rnm;
  XmlTagGrid tagGrid;
  XmlTagReader reader(tagGrid, readOptions);
  // Only the newest row can still get text; every row before it is final.
  // The record walk keeps what it needs, so the grid never holds more than
  // two rows, whatever window the definition asked for.
  reader.SetTagRowHandler([&records](XmlTagGrid& grid) {
    while (grid.RowCount() > 1) records.AddRow(grid.TakeFirst());
  });
  reader.ReadFile(base::NormalizePath(xmlInputFile));
  while (!tagGrid.Empty()) records.AddRow(tagGrid.TakeFirst());
  records.Finish();
  output.Close();
  return outputPath;
}

XmlRecordWriter::XmlRecordWriter(XmlRecordOptions options, LineSink writeLine)
    : options_(std::move(options)), writeLine_(std::move(writeLine)) {
  if (options_.elements != nullptr) {
    const XmlDefinitionTable& elements = *options_.elements;
    for (std::size_t r = 1; r < elements.size(); ++r) {
      elementsBySegment_[CellOf(elements[r], kSegmentCell)].push_back(r);
      longestElementName_ = std::max(longestElementName_, CellOf(elements[r], kElementCell).size());
    }
  }
  // Leaves ahead of the first record are checked against the elements
  // without a segment.
  auto found = elementsBySegment_.find(std::string());
  recordElements_ = found == elementsBySegment_.end() ? nullptr : &found->second;
}

void XmlRecordWriter::AddRow(XmlTagRow row) {
  std::string path = row.tag;
  held_.push_back(HeldRow{std::move(row), std::move(path)});
  const std::size_t n = held_.size();
  if (n >= 3) {
    // A leaf that follows a nested group and closes its own parent becomes a
    // record of its own; both neighbours must be known to tell.
    const HeldRow& before = held_[n - 3];
    HeldRow& middle = held_[n - 2];
    const HeldRow& after = held_[n - 1];
    const int64_t level = middle.row.level;
    if (level >= 2 && before.row.level == level + 1 && after.row.level == level - 1 &&
        !base::StartsWith(middle.path, kAutoSegmentMark)) {
      middle.path.insert(0, kAutoSegmentMark);
    }
  }
  if (n >= 2) Decide(held_[n - 2], &held_[n - 1]);
  while (held_.size() > 2) held_.pop_front();
}

void XmlRecordWriter::Finish() {
  if (!held_.empty()) Decide(held_.back(), nullptr);
  held_.clear();
  CompleteRecord();
  if (!recordText_.empty()) writeLine_(recordText_);
}

void XmlRecordWriter::Decide(HeldRow& held, const HeldRow* next) {
  const XmlTagRow& row = held.row;
  const std::string prefix = options_.levelMarker + std::to_string(row.level) + ">";
  std::string tag;
  bool startsRecord = false;
  if (options_.xsdMode) {
    // The document element is no record in schema mode, nor a leaf.
    if (row.level < 2) return;
    tag = row.tag;
    startsRecord = true;
  } else {
    if (row.level < 1) return;  // more closing than opening tags: not flattened
    tag = held.path;
    startsRecord = tag.find(kAutoSegmentMark) != std::string::npos ||
                   (next != nullptr && next->row.level == row.level + 1);
  }

  if (startsRecord) {
    const std::size_t mark = tag.find(kAutoSegmentMark);
    if (mark != std::string::npos) tag.erase(mark, kAutoSegmentMark.size());
    CompleteRecord();
    if (!recordText_.empty() && (!options_.writeOnlyTaggedLines || recordText_[0] == '<')) {
      writeLine_(recordText_);
    }
    StartRecord(held, std::move(tag), prefix);
  } else {
    AddFieldName(tag);
    AddField(row.text, prefix);
  }
  AddAttributes(row.attributes, prefix);
}

void XmlRecordWriter::StartRecord(const HeldRow& held, std::string tag, const std::string& prefix) {
  haveRecord_ = true;
  fieldNames_.clear();
  auto found = elementsBySegment_.find(tag);
  recordElements_ = found == elementsBySegment_.end() ? nullptr : &found->second;
  recordText_ = tag + held.row.text + ">" + prefix;
  markerAt_ = recordText_.find(options_.levelMarker);
  if (options_.keepRecords) {
    records_.push_back(XmlRecordEntry{std::to_string(held.row.level), std::move(tag), {}});
  }
  AddFieldName("<Value>");
}

void XmlRecordWriter::AddField(std::string_view value, const std::string& prefix) {
  // Each field replaces the level marker: the line is cut at its first
  // marker (nothing is kept when it has none) and the marker follows again.
  const std::size_t keep = markerAt_ == std::string::npos ? 0 : markerAt_;
  recordText_.resize(keep);
  recordText_ += value;
  recordText_ += '>';
  recordText_ += prefix;
  // The kept part holds no whole marker, but one may begin in its tail.
  const std::size_t reach = options_.levelMarker.empty() ? 0 : options_.levelMarker.size() - 1;
  markerAt_ = recordText_.find(options_.levelMarker, keep > reach ? keep - reach : 0);
}

void XmlRecordWriter::AddFieldName(std::string_view name) {
  if (options_.keepRecords) {
    if (haveRecord_) records_.back().fieldNames.emplace_back(name);
    fieldNames_.emplace(name);
  } else if (recordElements_ != nullptr && name.size() <= longestElementName_) {
    fieldNames_.emplace(name);
  }
}

void XmlRecordWriter::AddAttributes(const std::string& attributes, const std::string& prefix) {
  // Attributes are taken apart at "=" and double quotes only; single quotes
  // are text. A quoted value keeps its blanks as "_", an unquoted one ends
  // at the first blank. The attribute text is consumed from the front.
  const std::string_view a = attributes;
  std::size_t start = 0;
  std::size_t eq = a.find('=');
  while (eq != std::string_view::npos) {
    std::string_view name = a.substr(start, eq - start);
    if (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    AddFieldName(name);

    std::size_t from = eq + 1;
    std::string value;
    bool quoted = false;
    if (from < a.size() && a[from] == '"') {
      ++from;
      const std::size_t close = a.find('"', from);
      if (close != std::string_view::npos) {
        value = a.substr(from, close + 1 - from);
        std::replace(value.begin(), value.end(), ' ', '_');
        quoted = true;
      }
    }
    if (!quoted) {
      const std::size_t blank = a.find(' ', from);
      value =
          a.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from);
    }
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    AddField(base::TrimBlanksAndControls(value), prefix);

    const std::size_t quoteBlank = a.find("\" ", start);
    if (quoteBlank == std::string_view::npos) break;  // the rest holds no further "="
    start = quoteBlank + 1;
    if (eq < start) eq = a.find('=', start);
  }
}

void XmlRecordWriter::CompleteRecord() {
  if (options_.elements == nullptr || recordElements_ == nullptr) return;
  FixMissingElements(recordText_, *options_.elements, *recordElements_, fieldNames_,
                     options_.fieldCountStart);
}

void FixMissingElements(std::string& recordText, const XmlDefinitionTable& elements,
                        const std::vector<std::size_t>& elementRows,
                        const std::unordered_set<std::string>& fieldNames, int countStart) {
  for (std::size_t r : elementRows) {
    if (r >= elements.size()) continue;
    const std::string& name = CellOf(elements[r], kElementCell);
    // An element without a name matches any free field name: never missing.
    if (name.empty() || fieldNames.count(name) != 0) continue;
    const std::string& position = CellOf(elements[r], kPositionCell);
    // The position is compared as text with the running count, so "02"
    // never matches.
    int64_t count = countStart;
    for (std::size_t i = 0; i < recordText.size(); ++i) {
      if (recordText[i] == '>') {
        ++count;
      } else if (i != 0) {
        continue;  // the count only changes at ">"
      }
      if (std::to_string(count) == position) {
        recordText.insert(i + 1, 1, '>');
        break;
      }
    }
  }
}

}  // namespace norq
