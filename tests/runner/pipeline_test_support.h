// Homes for the pipeline's tests: small message definitions and crosswalks
// written by the tests themselves, the real translator registered in a
// class registry of the test's own, jobs opened as the run driver opens
// them, and a recording stand-in for the database steps and transports.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/automation/client.h"
#include "runner/logs/run_logs.h"
#include "runner/pipeline/pipeline_seams.h"
#include "runner_test_support.h"

namespace runner::testing {

using DefinitionRow = std::array<std::string, 11>;
using CrosswalkRow = std::array<std::string, 8>;

inline std::string DefinitionText(const std::string& formatWord,
                                  const std::vector<DefinitionRow>& segments,
                                  const std::vector<DefinitionRow>& elements) {
  std::string text =
      "FORMAT+ORDERS\r\nFORMAT1+\r\nFORMAT2+\r\nFORMAT3+\r\nFORMAT4+\r\nFORMAT5+\r\n";
  text += "FORMAT6+" + formatWord + "\r\n";
  for (const DefinitionRow& row : segments) {
    for (const std::string& cell : row) text += "RECDIC+" + cell + "\r\n";
  }
  for (const DefinitionRow& row : elements) {
    for (const std::string& cell : row) text += "RECDATA+" + cell + "\r\n";
  }
  return text;
}

// An order of TAB records: HDR (order number, date) and LIN (item,
// quantity); the quantity's pattern is the caller's.
inline std::string OrdersDefinition(const std::string& quantityPattern = "N1..9") {
  return DefinitionText(
      "TAB",
      {{"1", "HDR", "\t", "M", "Order header", "1", "2", "", "", "", ""},
       {"2", "LIN", "\t", "M", "Order line", "999", "2", "", "", "", ""}},
      {{"HDR", "1", "ORDERNO", "0", "\t", "M", "Order number", "A1..10", "", "", ""},
       {"HDR", "2", "ORDERDATE", "0", "\t", "O", "Order date", "D8", "", "", ""},
       {"LIN", "1", "ITEM", "0", "\t", "M", "Item", "A1..20", "", "", ""},
       {"LIN", "2", "QTY", "0", "\t", "M", "Quantity", quantityPattern, "", "", ""}});
}

inline std::string CrosswalkText(const std::vector<CrosswalkRow>& rows) {
  std::string text = "FILTER+NOEDIT\r\nFILTER1+orders\r\nFILTER2+in.for\r\nFILTER3+out.for\r\n";
  for (const CrosswalkRow& row : rows) {
    for (const std::string& cell : row) text += "MAP+" + cell + "\r\n";
  }
  return text;
}

// Each record to the target as it came; the order number is a keyword
// value, and each item takes the next interchange number.
inline std::string OrdersCrosswalk() {
  return CrosswalkText({{"HDR", "ORDERNO", "HDR", "ORDERNO", "KEYWORD", "Y", "", ""},
                        {"LIN", "ITEM", "LIN", "ITEM", "KEEP1=ISANO", "", "", ""},
                        {"LIN", "QTY", "LIN", "QTY", "", "Y", "", ""}});
}

inline constexpr const char* kCleanOrder =
    "HDR\tPO-1\t31012024\r\nLIN\tWIDGET\t12\r\nLIN\tBOLT\t7\r\n";
// Two records that no segment of the definition names: two errors.
inline constexpr const char* kOrderWithTwoErrors =
    "HDR\tPO-1\t31012024\r\nXYZ\r\nLIN\tWIDGET\t12\r\nXYZ\r\n";

// The lines of a text ended by CR LF.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos;
       end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Every call of the pipeline's database steps and transports, in order;
// the call whose text begins with failOn raises.
class RecordingSeams : public DatabaseSteps, public Transports {
 public:
  std::vector<std::string> calls;
  std::vector<NotificationMail> notifications;
  std::string failOn;
  // The remote names a wildcard FTP download lists.
  std::vector<std::string> ftpListing;

  PipelineSeams Seams() { return PipelineSeams{*this, *this}; }

  void RunStatements(RunnerState& state) override { Call("RunStatements " + state.databaseMode); }
  void CloseConnection(RunnerState&) override { Call("CloseConnection"); }
  void ReceiveByPop3(RunnerState&) override { Call("ReceiveByPop3"); }
  std::vector<std::string> ReceiveByFtp(RunnerState&) override {
    Call("ReceiveByFtp");
    return ftpListing;
  }
  void DeleteByFtp(RunnerState&, const std::string& remoteFile) override {
    Call("DeleteByFtp " + remoteFile);
  }
  void DisconnectFtp(RunnerState&) noexcept override { calls.push_back("DisconnectFtp"); }
  void ReceiveByHttp(RunnerState&) override { Call("ReceiveByHttp"); }
  void UploadByFtp(RunnerState&, const std::string& file) override { Call("UploadByFtp " + file); }
  void SendByHttp(RunnerState&, const std::string& file) override { Call("SendByHttp " + file); }
  void SendMail(RunnerState&, const std::vector<std::string>& attachments) override {
    std::string call = "SendMail";
    for (const std::string& attachment : attachments) call += " " + attachment;
    Call(call);
  }
  void SendNotification(RunnerState&, const NotificationMail& mail) override {
    notifications.push_back(mail);
    Call("SendNotification");
  }

 private:
  void Call(const std::string& call) {
    calls.push_back(call);
    if (!failOn.empty() && call.starts_with(failOn)) throw std::runtime_error(call + " refused");
  }
};

// A home with messages and crosswalks in maps/, sources in in/, targets in
// out/, data links in links/ and the partner's logs in logs/; the scenario
// S.bat translates in/a.txt by in.for and map.fil into out/b.txt of
// out.for, and the real translator serves "norq.EDI".
class PipelineHomeTest : public RunnerHomeTest {
 protected:
  void SetUp() override {
    RunnerHomeTest::SetUp();
    setenv("KALMORA_CLASSES", Path("classes").c_str(), 1);
    automation::RegisterLibrary(NORQ_LIBRARY);
    DirectoryTable table;
    table.SetRow(DirectoryKind::Message, "*.for", Path("maps"));
    table.SetRow(DirectoryKind::CrossWalk, "*.fil", Path("maps"));
    table.SetRow(DirectoryKind::Source, "*.*", Path("in"));
    table.SetRow(DirectoryKind::Target, "*.*", Path("out"));
    table.SetRow(DirectoryKind::DataLink, "*.lik", Path("links"));
    WriteConfiguration(table);
    for (const char* directory : {"maps", "in", "out", "links", "logs"}) MakeDirectory(directory);
    PutFile(Path("maps/in.for"), OrdersDefinition());
    PutFile(Path("maps/out.for"), OrdersDefinition());
    PutFile(Path("maps/map.fil"), OrdersCrosswalk());
    PutFile(Path("in/a.txt"), kCleanOrder);
  }

  static ScenarioLine OrdersScenario() {
    ScenarioLine line = Scenario("P.ini");
    using enum ScenarioArgument;
    line[SourceMessage] = "in.for";
    line[TargetMessage] = "out.for";
    line[SourceFile] = "a.txt";
    line[CrossWalk] = "map.fil";
    line[TargetFile] = "b.txt";
    return line;
  }

  // A job of partner P (its logs in logs/, then partnerLines), opened as the
  // run driver opens one for a file of the scenario.
  std::unique_ptr<RunnerState> Job(const std::string& partnerLines,
                                   const ScenarioLine& line = OrdersScenario(),
                                   int crosswalkSwitch = 1) {
    PutFile(Path("P.ini"), "ELOG+" + Path("logs") + "\r\n" + partnerLines);
    auto state = NewState(WriteScenario("S.bat", line));
    LoadScenario(*state);
    state->crosswalkSwitch = crosswalkSwitch;
    openlog(*state);
    return state;
  }

  std::string ErrorLog(const std::string& job = "1") const {
    return FileBytes(Path("logs/error" + job + ".log"));
  }

  // The run log's lines, without their CR LF.
  std::vector<std::string> RunLogLines() const {
    return LinesOf(FileBytes(Path("logs/edilog.csv")));
  }

  // A run-log line's fields 11 to 13: SR, TR and E.
  static std::string Counts(const std::string& runLogLine) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma = runLogLine.find(','); comma != std::string::npos;
         comma = runLogLine.find(',', start)) {
      fields.push_back(runLogLine.substr(start, comma - start));
      start = comma + 1;
    }
    fields.push_back(runLogLine.substr(start));
    if (fields.size() != 15) return "not 15 fields: " + runLogLine;
    return fields[10] + "," + fields[11] + "," + fields[12];
  }
};

// The runner's lines of an error log after its header, in order: the
// engine's own (from START to END, the error details between) left out. A
// translation that failed wrote no END; the runner's "Error - " line
// follows it.
inline std::vector<std::string> RunnerLines(const std::string& errorLog) {
  std::vector<std::string> lines = LinesOf(errorLog);
  std::vector<std::string> runner;
  bool inEngine = false;
  for (std::size_t i = 12; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("START: ")) inEngine = true;
    if (line.starts_with("Error - ")) inEngine = false;
    if (!inEngine) runner.push_back(line);
    if (line.starts_with("END: ")) inEngine = false;
  }
  return runner;
}

}  // namespace runner::testing
