// The source being read and the record in hand; record reading owns it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/io/source_reader.h"

namespace norq {

// The source being read and the record in hand.
struct SourceState {
  std::string sourceFileName;  // SourceFile as passed in (keyword SFNAME)
  std::string sourcePath;      // the file actually read (xmlfile.out for XML sources)
  int32_t xmlRowLimit = 0;
  Separators separators;  // the separators of the previous source until this one sets its own
  // The value of the element in hand; the formulas' SELF.
  std::string SelfValue;
  int64_t RecordCount = 0;  // records read, less those reported as S1

  // The record in hand. Most segments are handed out by the reader as a
  // view into its buffer, and are put into text only when something asks
  // for the record as text (an error line, the frame of a set, a keyword):
  // the segment is copied out once, into the element data, instead of
  // twice. The view holds until the reader is asked for anything (record
  // reading puts the record into text first, engine/recognition/
  // record_reading.cpp).
  std::string_view RecordView() const {
    return recordInBuffer_.data() != nullptr ? recordInBuffer_ : std::string_view(recordText_);
  }
  // Whether the record in hand is still that view. An EDIFACT segment is
  // handed out so only when it holds no "?" (engine/io/source_reader.h).
  bool RecordInReaderBuffer() const { return recordInBuffer_.data() != nullptr; }
  const std::string& Record() const {
    if (recordInBuffer_.data() != nullptr) PutRecordInText();
    return recordText_;
  }
  void SetRecord(std::string_view record) {
    recordText_.assign(record);
    recordInBuffer_ = std::string_view();
  }
  // The reader's side: the text it fills, and the view it hands out instead.
  std::string& RecordText() { return recordText_; }
  std::string_view& RecordInBuffer() { return recordInBuffer_; }

 private:
  // Out of line: most records are never asked for as text.
  [[gnu::noinline]] void PutRecordInText() const {
    recordText_.assign(recordInBuffer_);
    recordInBuffer_ = std::string_view();
  }

  mutable std::string recordText_;
  mutable std::string_view recordInBuffer_;  // data() null: the text stands
};

}  // namespace norq
