/*
 * Builds the two table editors on one four-column grid whose row 0 holds the titles.
 * TableEditor::Fill and Rows move rows in and out of the grid. Loading goes through the engine's
 * tagged-line readers. Saving builds the whole file text first and then writes it atomically,
 * inside Saving, which turns an std::invalid_argument or base::FileError into a prompt failure and
 * a false result.
 */
#include "workbench/editors/model/table_editors.h"

#include <filesystem>
#include <stdexcept>

#include "engine/definitions/code_tables.h"
#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/text/tagged_line.h"

namespace editors {

namespace {

constexpr std::size_t kColumns = 4;

// Runs a save; the messages of what cannot be written, nothing written then.
template <class Write>
bool Saving(shell::Prompt& prompt, Write write) {
  // Whatever write throws other than these two types passes on to the caller.
  try {
    write();
  } catch (const std::invalid_argument& error) {
    prompt.Fail(error.what());
    return false;
  } catch (const base::FileError& error) {
    prompt.Fail(error.what());
    return false;
  }
  return true;
}

}  // namespace

TableEditor::TableEditor(std::vector<std::string> titles) : titles_(std::move(titles)) {
  StringGrid1.fixedRows = 1;
  // With no rows, Fill leaves the title row and one empty data row.
  Fill({});
}

void TableEditor::Fill(std::vector<std::vector<std::string>> rows) {
  // Resets to the title row alone, so loading again never piles rows onto the old ones.
  StringGrid1.cells.assign(1, titles_);
  for (auto& row : rows) {
    row.resize(kColumns);
    StringGrid1.cells.push_back(std::move(row));
  }
  // Keeps at least one data row, so Row = 1 below always points at an existing row.
  if (StringGrid1.cells.size() == 1) StringGrid1.cells.emplace_back(kColumns, "");
  Grid.Row = 1;
  Grid.Col = 0;
}

std::vector<std::vector<std::string>> TableEditor::Rows() const {
  // Skips the title row; each data row is padded or cut to four cells, so callers may index cells
  // 0 to 3.
  std::vector<std::vector<std::string>> rows(StringGrid1.cells.begin() + 1,
                                             StringGrid1.cells.end());
  for (auto& row : rows) row.resize(kColumns);
  return rows;
}

void TableEditor::FormResize() {
  framework.CurrentGrid = &Grid;
  framework.fitcolumns();
}

std::string StdcodesText(const std::vector<std::vector<std::string>>& rows) {
  tagged::TaggedWriter writer;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    std::string line;
    for (const std::string& cell : rows[row]) {
      // Each cell is followed by ',' on the line, so {"A","1","x",""} gives "A,1,x,,", and a ','
      // inside a cell would shift the cells when the file is read back.
      if (cell.find(',') != std::string::npos) {
        // Data rows are counted from 1 here, matching the grid row below the titles.
        throw std::invalid_argument("Row " + std::to_string(row + 1) + ": the cell \"" + cell +
                                    "\" holds a \",\"; nothing was saved");
      }
      line += cell + ',';
    }
    writer.Add("", line);
  }
  return writer.Text();
}

std::string TrformText(const std::string& fullPath, const std::string& description,
                       const std::vector<std::vector<std::string>>& rows) {
  tagged::TaggedWriter writer;
  writer.Add("TRCODE+", fullPath);
  writer.Add("TRCODE1+", description);
  writer.Add("TRCODE2+", "V511");
  for (const auto& row : rows) {
    for (const std::string& cell : row) writer.Add("CODE+", cell);
  }
  return writer.Text();
}

StdcodesEditor::StdcodesEditor() : TableEditor({"CODE", "VALUE", "DESCRIPTION", "NOT USED"}) {}

void StdcodesEditor::init() { StringGrid1.cells[0] = {"CODE", "VALUE", "DESCRIPTION", "NOT USED"}; }

void StdcodesEditor::loadtrans() { Fill(norq::StdCodeRows(tagged::ReadTaggedLines(fileName))); }

bool StdcodesEditor::SaveTrans(shell::Prompt& prompt) {
  if (fileName.empty()) {
    prompt.Fail(std::string(kCodesNoFileName));
    return false;
  }
  // The text is built before the write, so a cell holding ',' throws before anything is written.
  return Saving(prompt, [&] { base::WriteFileAtomic(fileName, StdcodesText(Rows())); });
}

OpenCodeList StdcodesEditor::CodeList() const {
  OpenCodeList list{fileName, {}};
  for (const auto& row : Rows()) list.codes.push_back(row[0]);
  return list;
}

TrformEditor::TrformEditor() : TableEditor({"OLD CODE", "NEW CODE", "ePartner", "Description"}) {}

void TrformEditor::init() {
  StringGrid1.cells[0] = {"OLD CODE", "NEW CODE", "ePartner", "Description"};
}

void TrformEditor::loadTrans() {
  norq::TrCodeFile file = norq::TrCodeRows(tagged::ReadTaggedLines(fileName));
  Fill(std::move(file.rows));
  Edit2.text = std::move(file.description);
}

bool TrformEditor::SaveTrans(shell::Prompt& prompt) {
  return Saving(prompt, [&] {
    std::error_code error;
    // This overload of absolute reports a failure through error instead of throwing, and the file
    // name as given is then written in its place.
    std::filesystem::path full = std::filesystem::absolute(fileName, error);
    base::WriteFileAtomic(fileName,
                          TrformText(error ? fileName : full.string(), Edit2.text, Rows()));
  });
}

}  // namespace editors
