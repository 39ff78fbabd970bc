// The smallest home that runs the sample's X12 850 orders of one partner
// end to end: the sample's definitions and crosswalk, a partner with an
// automatic target name holding the job number, processed source and target
// moved, an acknowledgement input file, and a database target link that
// stands for delivery (every line of the target inserted into the table
// "delivered" of a SQLite file). Options add what a test shows.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "run_database_test_support.h"
#include "runner_process_support.h"

namespace runner::testing {

struct OrdersHomeOptions {
  std::string partnerLines;  // added to the partner file, e.g. "NOERDE+Y"
  std::string processedDir = "processed";
  std::string errorLogDir = "logs";
  bool deliverToDatabase = true;
  std::string runDatabase;  // DBSERV+: counters in this SQLite file
  int sources = 1;          // order850_0001.x12 ..., each its own order number
};

inline std::string OrdersSource(int number) {
  std::string text = ReadBytes(fs::path(EXAMPLES_HOME) / "sources/order850.x12");
  const std::string order = "PO-45501";
  char own[16];
  std::snprintf(own, sizeof own, "PO-%05d", number);
  for (std::size_t at = text.find(order); at != std::string::npos; at = text.find(order, at)) {
    text.replace(at, order.size(), own);
  }
  return text;
}

inline std::string SourceName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "order850_%04d.x12", number);
  return name;
}

inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The text without its lines that begin with tag.
inline std::string WithoutLine(const std::string& text, const std::string& tag) {
  std::string kept;
  for (const std::string& line : TextLines(text)) {
    if (!line.starts_with(tag)) kept += line + "\n";
  }
  return kept;
}

inline std::string DeliveryDatabase(const fs::path& home) {
  return (home / "delivered.db").string();
}

inline void WriteOrdersHome(const fs::path& home, const OrdersHomeOptions& options = {}) {
  fs::remove_all(home);
  const fs::path sample = EXAMPLES_HOME;
  fs::create_directories(home / "messages");
  fs::create_directories(home / "crosswalks");
  for (const char* name : {"X12_850.for", "FLAT_PO.for"}) {
    fs::copy_file(sample / "messages" / name, home / "messages" / name);
  }
  fs::copy_file(sample / "crosswalks/X12_850_FLAT.fil", home / "crosswalks/X12_850_FLAT.fil");
  const std::vector<std::string> table = {"CODE+Message Files",   "CODE+*.for", "CODE+messages",
                                          "CODE+CrossWalk Files", "CODE+*.fil", "CODE+crosswalks",
                                          "CODE+Scenario Files",  "CODE+*.bat", "CODE+scenarios",
                                          "CODE+Source Files",    "CODE+*.x12", "CODE+sources",
                                          "CODE+Target Files",    "CODE+*.txt", "CODE+out",
                                          "CODE+Data Link Files", "CODE+*.lik", "CODE+links"};
  WriteBytes(home / "kalmora.ini", Crlf(table));
  std::vector<std::string> partner = {"ELOG+" + options.errorLogDir,
                                      "PROC+" + options.processedDir,
                                      "PROCBX+Both",
                                      "AUTOX1+@SFNAME",
                                      "AUTOX2+_flat",
                                      "AUTOXT+txt",
                                      "AUTONO+Y",
                                      "FACD+ACK",
                                      "FADD+acks",
                                      "ISACNT+100",
                                      "JOBCNT+0"};
  if (!options.runDatabase.empty()) {
    partner.push_back("DBSERV+" + SqliteConnectionString(options.runDatabase));
    odbc::Connection db(SqliteConnectionString(options.runDatabase));
    CreateRunTables(db, "sqlite.sql");
  }
  std::string partnerText = Crlf(partner);
  if (!options.partnerLines.empty()) partnerText += options.partnerLines + "\r\n";
  WriteBytes(home / "partners/BUYERCO.ini", partnerText);
  const std::string link = options.deliverToDatabase ? "DELIVER.lik" : "@";
  WriteBytes(home / "scenarios/ORDERS.bat",
             "kalmora \"ORDERS.bat\" \"partners/BUYERCO.ini\" \"X12_850.for\" \"FLAT_PO.for\" "
             "\"*.x12\" \"X12_850_FLAT.fil\" \"AUTO\" \"@\" \"" +
                 link + "\" \"\" \"\"\r\n");
  if (options.deliverToDatabase) {
    WriteBytes(home / "links/DELIVER.lik",
               Crlf({"SDBLNK+Y", "DATABASE+" + SqliteConnectionString(DeliveryDatabase(home)),
                     "INSERT INTO delivered (line) VALUES (", "A"}));
    odbc::Connection db(SqliteConnectionString(DeliveryDatabase(home)));
    db.ExecuteCommand("CREATE TABLE delivered (line TEXT)");
  }
  for (const char* dir : {"sources", "out", "acks"}) fs::create_directories(home / dir);
  fs::create_directories(fs::path(home) / options.errorLogDir);
  fs::create_directories(home / options.processedDir);
  for (int n = 1; n <= options.sources; ++n) {
    WriteBytes(home / "sources" / SourceName(n), OrdersSource(n));
  }
}

// The delivered documents: the purchase-order header lines inserted by the
// target link, as order number -> the interchange numbers it was delivered
// with (the header's last field).
inline std::map<std::string, std::vector<std::string>> Deliveries(const fs::path& home) {
  static const std::regex header(R"(^PH(\S+)\s.*\s(\S+)\s*$)");
  std::map<std::string, std::vector<std::string>> deliveries;
  odbc::Connection db(SqliteConnectionString(DeliveryDatabase(home)));
  for (const std::string& line : Rows(db, "SELECT line FROM delivered WHERE line LIKE 'PH%'")) {
    std::smatch m;
    if (std::regex_search(line, m, header)) deliveries[m[1].str()].push_back(m[2].str());
  }
  return deliveries;
}

}  // namespace runner::testing
