// The database side of one run; the database layer owns it.
#pragma once

#include <memory>
#include <string>

namespace norq {

// The database side of one run (engine/database/database.h). The form holds the
// run's connections and the last results of its database actions; it is
// created on first use and released with the run.
struct DatabaseForm;
struct DatabaseState {
  std::string partner;  // BusinessPartner of every row recorded: SaveEMemo
  // Where the translation is recorded (EDI_Trans_Header, EDI_Trans_Details).
  std::string connectionString;
  std::string transactionId;
  std::string st;  // "S" source, "T" target; empty: element rows are not recorded
  std::shared_ptr<DatabaseForm> form;
};

}  // namespace norq
