// The database layer against a PostgreSQL server on 127.0.0.1, started for
// the test run by pg_start.sh (a CTest fixture), reached through psqlODBC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"
#include "tests/platform/odbc/pg_test_support.h"

namespace odbc {
namespace {

using pg_test::Quoted;
using pg_test::ReadLine;

class PostgresTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* directory = std::getenv("KALMORA_TEST_PG_DIR");
    ASSERT_NE(directory, nullptr) << "no test server: run these tests through ctest, whose "
                                     "fixture starts PostgreSQL";
    port_ = ReadLine(std::string(directory) + "/port");
    password_ = ReadLine(std::string(directory) + "/password");
    ASSERT_FALSE(port_.empty()) << "the test server's port file is missing in " << directory;
    ASSERT_FALSE(password_.empty());
  }

  // In the stored form; the password holds ";", "{", "}" and "=", so
  // connecting at all proves it reached the server intact.
  std::string ConnectionString(const std::string& password) const {
    const std::string driver = PSQL_ODBC_DRIVER;
    return "Provider=MSDASQL.1;Password=" + Quoted(password) +
           ";User ID=kalmora;Extended Properties=\"Driver={" +
           (driver.empty() ? "PostgreSQL Unicode" : driver) + "};Server=127.0.0.1;Port=" + port_ +
           ";Database=kalmora_test\"";
  }

  std::string port_;
  std::string password_;
};

TEST_F(PostgresTest, ConnectsWithAPasswordHoldingSeparators) {
  ASSERT_NE(password_.find_first_of(";{}="), std::string::npos);
  Connection connection(ConnectionString(password_));
  const std::optional<ResultSet> result = connection.Execute("SELECT current_user");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rows, (std::vector<Row>{{"kalmora"}}));
}

TEST_F(PostgresTest, RefusedLoginShowsNoPassword) {
  Connection connection(ConnectionString("wrong;pw}"));
  try {
    connection.Open();
    FAIL() << "connected with a wrong password";
  } catch (const DbError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    EXPECT_NE(message.find("Password=***"), std::string::npos) << message;
    EXPECT_EQ(message.find("wrong;pw"), std::string::npos) << message;
  }
}

TEST_F(PostgresTest, QueryWithParameters) {
  Connection connection(ConnectionString(password_));
  const std::optional<ResultSet> result = connection.Execute(
      "SELECT name, city FROM partners WHERE id = ? OR name = ? OR name = ? ORDER BY id",
      {"3", "O'Brien", "Smith"});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->columns, (std::vector<std::string>{"name", "city"}));
  EXPECT_EQ(result->rows,
            (std::vector<Row>{{"O'Brien", "Cork"}, {"Smith", std::nullopt}, {"Jones", ""}}));

  const std::optional<ResultSet> none =
      connection.Execute("SELECT name FROM partners WHERE name = ?", {"x' OR 'a' = 'a"});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->rows.empty());
  EXPECT_FALSE(
      connection.Execute("UPDATE partners SET city = city WHERE id = ?", {"99"}).has_value());
}

struct Call {
  const char* name;  // of the case
  const char* procedure;
  std::vector<ProcedureParameter> parameters;
  std::vector<Value> outputs;  // the values of the non-input parameters after the call
};

TEST_F(PostgresTest, StoredProceduresWithInputAndOutputParameters) {
  using enum ParameterDirection;
  using enum ParameterType;
  const std::vector<Call> calls = {
      {"function with output parameters",
       "add_tax",
       {{"amount", Integer, Input, "100"},
        {"rate", Integer, Input, "7"},
        {"total", Integer, Output, std::nullopt},
        {"label", Text, Output, std::nullopt}},
       {"107", "tax 7%"}},
      {"NULL output",
       "add_tax",
       {{"amount", Integer, Input, std::nullopt},
        {"rate", Integer, Input, "5"},
        {"total", Integer, Output, "stale"},
        {"label", Text, Output, std::nullopt}},
       {std::nullopt, "tax 5%"}},
      {"function with input-output parameters",
       "bump",
       {{"counter", Integer, InputOutput, "41"}, {"step", Integer, Input, "1"}},
       {"42"}},
      {"procedure with input-output parameters",
       "scale_value",
       {{"factor", Integer, Input, "3"},
        {"amount", Integer, InputOutput, "14"},
        {"note", Text, InputOutput, "O'Brien"}},
       {"42", "O'Brien x3"}},
  };
  Connection connection(ConnectionString(password_));
  for (Call call : calls) {
    connection.CallProcedure(call.procedure, call.parameters);
    std::vector<Value> outputs;
    for (const ProcedureParameter& parameter : call.parameters) {
      if (parameter.direction != Input) outputs.push_back(parameter.value);
    }
    EXPECT_EQ(outputs, call.outputs) << call.name;
  }
}

TEST_F(PostgresTest, UnknownProcedureRaisesTheServersDiagnostic) {
  Connection connection(ConnectionString(password_));
  std::vector<ProcedureParameter> parameters = {
      {"x", ParameterType::Integer, ParameterDirection::Input, "1"}};
  try {
    connection.CallProcedure("no_such_procedure", parameters);
    FAIL() << "called";
  } catch (const DbError& error) {
    EXPECT_EQ(error.sqlState(), "42883") << error.what();
    EXPECT_NE(std::string(error.what()).find("no_such_procedure"), std::string::npos);
  }
}

}  // namespace
}  // namespace odbc
