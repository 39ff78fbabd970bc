// The catalog calls against the embedded SQLite ODBC driver: what a
// database holds, with names that would break SQL text built from them.
#include "platform/odbc/catalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace odbc {
namespace {

class Catalog : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    directory_ = std::filesystem::temp_directory_path() /
                 ("kalmora_catalog_" + std::to_string(getpid()) + "_" + info->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    const std::string driver = SQLITE_ODBC_DRIVER;
    connection_ = std::make_unique<Connection>(
        "Driver=" + (driver.empty() ? std::string("SQLite3") : driver) +
        ";Database=" + (directory_ / "catalog.db").string());
  }
  void TearDown() override {
    connection_.reset();
    std::filesystem::remove_all(directory_);
  }

  std::filesystem::path directory_;
  std::unique_ptr<Connection> connection_;
};

TEST_F(Catalog, TablesAndViewsAreListedWithoutTheSystemOnes) {
  connection_->ExecuteCommand("CREATE TABLE orders (id INTEGER, name TEXT)");
  connection_->ExecuteCommand("CREATE INDEX orders_by_name ON orders (name)");
  connection_->ExecuteCommand("CREATE VIEW named AS SELECT name FROM orders");
  std::vector<std::string> names = TableNames(*connection_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"named", "orders"}));
}

TEST_F(Catalog, AnEmptyDatabaseHasNoTables) { EXPECT_TRUE(TableNames(*connection_).empty()); }

TEST_F(Catalog, ColumnsComeInOrderForExactlyTheNamedTable) {
  connection_->ExecuteCommand("CREATE TABLE a_b (id INTEGER, name TEXT, note TEXT)");
  connection_->ExecuteCommand("CREATE TABLE axb (other INTEGER)");
  connection_->ExecuteCommand(
      "CREATE TABLE \"x\"\";DROP TABLE a_b;--\" (first INTEGER, second TEXT)");
  const struct {
    const char* what;
    std::string table;
    std::vector<std::string> columns;
  } kCases[] = {
      {"a pattern character matches only itself", "a_b", {"id", "name", "note"}},
      {"a name with quotes and ; is only a name", "x\";DROP TABLE a_b;--", {"first", "second"}},
      {"an unknown table has no columns", "nowhere", {}},
  };
  for (const auto& each : kCases) {
    EXPECT_EQ(ColumnNames(*connection_, each.table), each.columns) << each.what;
  }
  EXPECT_EQ(ColumnNames(*connection_, "a_b").size(), 3u) << "the table is still there";
}

TEST_F(Catalog, AFailedConnectionRaisesWithoutThePassword) {
  Connection refused("Driver=NoSuchDriverAnywhere;PWD=s3cret-pw");
  try {
    TableNames(refused);
    FAIL() << "listed";
  } catch (const DbError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret-pw"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace odbc
