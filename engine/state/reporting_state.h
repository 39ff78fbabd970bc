// Translation errors, acknowledgment lines and the mapping file of a run;
// error reporting owns them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norq {

// Translation errors and acknowledgment lines: the texts under
// construction, and the run's results.
struct ReportingState {
  int64_t ErrorCount = 0;
  std::string LogLine;
  std::string AckLine;
  std::string PendingErrorRecord;
  std::string ErrorRecords;
  std::string AckMarkers;

  // "<element id> PO: <position>" of the element in hand. Processing a
  // segment's elements only points at the text it is to hold (most
  // elements are cut and checked without anyone asking where they are);
  // reading it copies the text in first.
  const std::string& ElementLocation() {
    if (elementLocationDue_ != nullptr) {
      elementLocation_ = *elementLocationDue_;
      elementLocationDue_ = nullptr;
    }
    return elementLocation_;
  }
  void SetElementLocation(std::string_view location) {
    elementLocation_.assign(location);
    elementLocationDue_ = nullptr;
  }
  // The text stays where it is until the next element or the next read.
  void PointElementLocationAt(const std::string* location) { elementLocationDue_ = location; }

 private:
  std::string elementLocation_;
  const std::string* elementLocationDue_ = nullptr;
};

// The mapping file's two lines of the last recognized segment.
struct MappingLog {
  std::string MapPositionsLine;
  std::string MapValuesLine;
  bool mapLinesPending = false;  // a segment's lines wait to be written
};

}  // namespace norq
