// The database layer against the embedded SQLite ODBC driver: a database
// file named in the connection string, no server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"
#include "platform/odbc/connection_cache.h"

namespace odbc {
namespace {

// The driver library found when the build was configured; without it the
// driver registered as "SQLite3" in odbcinst.ini.
std::string SqliteDriver() {
  const std::string path = SQLITE_ODBC_DRIVER;
  return path.empty() ? "SQLite3" : path;
}

class SqliteTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    directory_ = std::filesystem::temp_directory_path() /
                 ("kalmora_odbc_" + std::to_string(getpid()) + "_" + info->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // In the stored form, as definition files hold it.
  std::string ConnectionString(const std::string& file = "test.db") const {
    return "Provider=MSDASQL.1;Extended Properties=\"Driver=" + SqliteDriver() +
           ";Database=" + (directory_ / file).string() + "\"";
  }

  std::filesystem::path directory_;
};

TEST_F(SqliteTest, BoundValuesAreStoredVerbatim) {
  const std::vector<Value> values = {
      "O'Brien",
      "",
      std::nullopt,
      "x'); DROP TABLE notes; --",
      "?",
      "\xE9t\xE9 \x01\x7F",           // 8-bit bytes, not UTF-8
      std::string(10000, 'a') + "z",  // longer than one read
  };
  Connection connection(ConnectionString());
  connection.ExecuteCommand("CREATE TABLE notes (id INTEGER, note TEXT)");
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(connection.ExecuteCommand("INSERT INTO notes (id, note) VALUES (?, ?)",
                                        {std::to_string(i), values[i]}),
              1);
  }
  const std::optional<ResultSet> result =
      connection.Execute("SELECT id, note FROM notes ORDER BY id");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->columns, (std::vector<std::string>{"id", "note"}));
  ASSERT_EQ(result->rows.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(result->rows[i][0], std::to_string(i));
    EXPECT_EQ(result->rows[i][1], values[i]) << "value " << i;
  }
}

TEST_F(SqliteTest, QueryWithParametersReadsTextRows) {
  Connection connection(ConnectionString());
  connection.ExecuteCommand("CREATE TABLE partners (name TEXT, city TEXT, orders INTEGER)");
  connection.ExecuteCommand(
      "INSERT INTO partners VALUES ('Smith', 'Cork', 3), ('Jones', '', NULL), ('Brown', NULL, 0)");

  const std::optional<ResultSet> result = connection.Execute(
      "SELECT name, city, orders FROM partners WHERE name <> ? AND name <> ? ORDER BY name",
      {"Nobody", "Smith"});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->columns, (std::vector<std::string>{"name", "city", "orders"}));
  ASSERT_EQ(result->rows.size(), 2u);
  EXPECT_EQ(result->rows[0], (Row{"Brown", std::nullopt, "0"}));
  EXPECT_EQ(result->rows[1], (Row{"Jones", "", std::nullopt}));
}

TEST_F(SqliteTest, RowsReadOneByOne) {
  Connection connection(ConnectionString());
  connection.ExecuteCommand("CREATE TABLE n (v INTEGER)");
  connection.ExecuteCommand("INSERT INTO n VALUES (1), (2), (3)");
  Query query = connection.Run("SELECT v FROM n WHERE v >= ? ORDER BY v", {"2"});
  ASSERT_TRUE(query.HasResultSet());
  Row row;
  ASSERT_TRUE(query.Next(row));
  EXPECT_EQ(row, (Row{"2"}));
  ASSERT_TRUE(query.Next(row));
  EXPECT_EQ(row, (Row{"3"}));
  EXPECT_FALSE(query.Next(row));
  EXPECT_FALSE(query.Next(row));
}

TEST_F(SqliteTest, StatementsWithoutResultSetAreToldFromEmptyQueries) {
  Connection connection(ConnectionString());
  EXPECT_FALSE(connection.Execute("CREATE TABLE t (a TEXT)").has_value());
  EXPECT_FALSE(connection.Execute("INSERT INTO t VALUES ('x'), ('y')").has_value());

  Query update = connection.Run("UPDATE t SET a = 'z'");
  EXPECT_FALSE(update.HasResultSet());
  EXPECT_EQ(update.RowCount(), 2);
  EXPECT_FALSE(connection.Execute("DELETE FROM t WHERE a = 'none'").has_value());

  // A query that matches nothing still has a result set, with its columns.
  const std::optional<ResultSet> empty = connection.Execute("SELECT a FROM t WHERE a = 'none'");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->columns, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(empty->rows.empty());
}

TEST_F(SqliteTest, BadSqlRaisesTheDriversDiagnostic) {
  Connection connection(ConnectionString());
  struct Case {
    const char* sql;
    const char* diagnostic;
  };
  for (const Case& c :
       {Case{"SELEC 1", "syntax error"}, Case{"SELECT * FROM nothere", "no such table: nothere"}}) {
    try {
      connection.Execute(c.sql);
      ADD_FAILURE() << c.sql << ": no error";
    } catch (const DbError& error) {
      EXPECT_NE(std::string(error.what()).find(c.diagnostic), std::string::npos)
          << c.sql << ": " << error.what();
      ASSERT_FALSE(error.diagnostics().empty()) << c.sql;
      EXPECT_EQ(error.sqlState().size(), 5u) << c.sql;
    }
  }
  // The connection stays usable after a failed statement.
  EXPECT_TRUE(connection.Execute("SELECT 1").has_value());
}

TEST_F(SqliteTest, FailedConnectionNamesTheStringWithoutItsPassword) {
  Connection connection(
      "Provider=MSDASQL.1;Password=\"top;secret\";Extended Properties=\"Driver=" + SqliteDriver() +
      ";Database=" + (directory_ / "missing/x.db").string() + "\"");
  try {
    connection.Open();
    FAIL() << "connected";
  } catch (const DbError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("Cannot connect with Provider=MSDASQL.1;Password=***;", 0), 0u)
        << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  }
  EXPECT_FALSE(connection.IsOpen());
}

TEST_F(SqliteTest, CacheReusesTheConnectionOfTheSameString) {
  ConnectionCache cache;
  const std::string first = ConnectionString("first.db");
  std::shared_ptr<Connection> a = cache.Get(first);
  // A temporary table lives only as long as its connection.
  a->ExecuteCommand("CREATE TEMP TABLE scratch (v TEXT)");
  std::shared_ptr<Connection> b = cache.Get(first);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_TRUE(b->Execute("SELECT v FROM scratch").has_value());

  std::shared_ptr<Connection> other = cache.Get(ConnectionString("second.db"));
  EXPECT_NE(other.get(), a.get());
  EXPECT_THROW(other->Execute("SELECT v FROM scratch"), DbError);
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(SqliteTest, CacheDropsTheLeastRecentlyUsedString) {
  ConnectionCache cache(ConnectionOptions{}, 1);
  const std::string first = ConnectionString("first.db");
  cache.Get(first)->ExecuteCommand("CREATE TEMP TABLE scratch (v TEXT)");
  cache.Get(ConnectionString("second.db"));
  EXPECT_EQ(cache.size(), 1u);
  // A fresh connection: the temporary table went with the old one.
  EXPECT_THROW(cache.Get(first)->Execute("SELECT v FROM scratch"), DbError);
}

TEST_F(SqliteTest, ClosingTheConnectionEndsItsQueries) {
  Connection connection(ConnectionString());
  connection.ExecuteCommand("CREATE TABLE n (v INTEGER)");
  connection.ExecuteCommand("INSERT INTO n VALUES (1), (2)");
  Query query = connection.Run("SELECT v FROM n");
  connection.Close();
  Row row;
  EXPECT_THROW(query.Next(row), DbError);
  // The next statement connects again.
  EXPECT_EQ(connection.Execute("SELECT COUNT(*) FROM n")->rows[0][0], "2");
  EXPECT_TRUE(connection.IsOpen());
}

TEST_F(SqliteTest, ATransactionStoresAllOrNothing) {
  Connection connection(ConnectionString());
  connection.ExecuteCommand("CREATE TABLE n (v INTEGER)");
  const auto count = [&connection] {
    return *connection.Execute("SELECT COUNT(*) FROM n")->rows[0][0];
  };

  connection.BeginTransaction();
  connection.ExecuteCommand("INSERT INTO n VALUES (1)");
  connection.ExecuteCommand("INSERT INTO n VALUES (2)");
  connection.Rollback();
  EXPECT_EQ(count(), "0");

  connection.BeginTransaction();
  connection.ExecuteCommand("INSERT INTO n VALUES (1)");
  connection.ExecuteCommand("INSERT INTO n VALUES (2)");
  connection.Commit();
  EXPECT_EQ(count(), "2");

  // Back in autocommit mode: a statement after the transaction stays.
  connection.ExecuteCommand("INSERT INTO n VALUES (3)");
  connection.Close();
  EXPECT_EQ(count(), "3");

  // A connection closed inside a transaction never commits it.
  connection.BeginTransaction();
  connection.ExecuteCommand("INSERT INTO n VALUES (4)");
  connection.Close();
  EXPECT_EQ(count(), "3");
}

}  // namespace
}  // namespace odbc
