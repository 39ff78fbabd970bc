#include "platform/odbc/connection_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"
#include "platform/odbc/db_error.h"

namespace odbc {
namespace {

struct Conversion {
  const char* name;
  std::string stored;
  std::string odbc;
};

TEST(ConnectionStringTest, ConvertsToOdbc) {
  const std::vector<Conversion> cases = {
      {"provider form", "Provider=MSDASQL.1;Data Source=Orders;User ID=edi;Password=secret",
       "DSN=Orders;UID=edi;PWD=secret"},
      {"security flag dropped", "Provider=MSDASQL.1;Persist Security Info=False;Data Source=Orders",
       "DSN=Orders"},
      {"provider without version", "Provider=MSDASQL;Data Source=Orders", "DSN=Orders"},
      {"keys in any case, blanks around",
       " provider = msdasql.1 ; data source = Orders ;user id=edi", "DSN=Orders;UID=edi"},
      {"no provider, provider-form keys", "Data Source=Orders;User ID=edi", "DSN=Orders;UID=edi"},
      {"catalog", "Provider=MSDASQL.1;Data Source=Orders;Initial Catalog=edi",
       "DSN=Orders;DATABASE=edi"},
      {"other keys kept as written", "Provider=MSDASQL.1;Driver=SQLite3;Database=/tmp/x.db",
       "Driver=SQLite3;Database=/tmp/x.db"},
      {"plain ODBC passes unchanged", "DSN=Orders;UID=edi;PWD={a;b}",
       "DSN=Orders;UID=edi;PWD={a;b}"},
      {"plain ODBC with driver", "Driver={PostgreSQL Unicode};Server=db; Port = 5432",
       "Driver={PostgreSQL Unicode};Server=db; Port = 5432"},
      {"extended properties spliced",
       "Provider=MSDASQL.1;Extended Properties=\"Driver={PostgreSQL Unicode};Server=db;Port=5432\";"
       "User ID=u",
       "Driver=PostgreSQL Unicode;Server=db;Port=5432;UID=u"},
      {"extended properties in single quotes", "Provider=MSDASQL.1;Extended Properties='DSN=x'",
       "DSN=x"},
      {"extended properties keep braced values",
       "Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database={/tmp/a;b.db}\"",
       "Driver=SQLite3;Database={/tmp/a;b.db}"},
      {"extended properties keep doubled braces",
       "Provider=MSDASQL.1;Extended Properties=\"PWD={a}}b}\"", "PWD={a}}b}"},
      {"quoted value holding ;", "Provider=MSDASQL;Data Source=Orders;Password=\"se;cret\"",
       "DSN=Orders;PWD={se;cret}"},
      {"value cannot inject an item",
       "Provider=MSDASQL;Data Source=Orders;Password=\"x;DSN=Other\"",
       "DSN=Orders;PWD={x;DSN=Other}"},
      {"closing brace doubled", "Provider=MSDASQL;Password=\"a}b{c\"", "PWD={a}}b{c}"},
      {"doubled quotes undone", "Provider=MSDASQL;Password='it''s';User ID=\"say \"\"hi\"\"\"",
       "PWD=it's;UID=say \"hi\""},
      {"braced value in provider form", "Provider=MSDASQL;Driver={SQLite3 Driver};Password={a;b}",
       "Driver=SQLite3 Driver;PWD={a;b}"},
      {"blanks at the ends kept in braces", "Provider=MSDASQL;User ID=\" u \"", "UID={ u }"},
      {"empty value", "Provider=MSDASQL;Data Source=Orders;Password=", "DSN=Orders;PWD="},
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(ToOdbcConnectionString(c.stored), c.odbc) << c.name;
  }
}

struct Refusal {
  const char* name;
  std::string stored;
  std::string messagePart;
  std::string secret;  // must not appear in the message
};

TEST(ConnectionStringTest, RefusesMalformedStringsWithoutShowingThePassword) {
  const std::vector<Refusal> cases = {
      {"other provider", "Provider=SQLOLEDB.1;Data Source=srv;Password=topsecret",
       "Provider \"SQLOLEDB.1\" is not supported", "topsecret"},
      {"provider with a bad version", "Provider=MSDASQL.x;Password=topsecret", "is not supported",
       "topsecret"},
      {"unterminated quote", "Provider=MSDASQL.1;Password=\"topsecret",
       "a quote that is never closed", "topsecret"},
      {"unterminated quote before the password", "Provider=MSDASQL.1;Database=\"x;PWD=topsecret",
       "a quote that is never closed", "topsecret"},
      {"text after a quoted password", "Provider=MSDASQL.1;Password=\"top\"secret",
       "text after the closing quote", "secret"},
      {"unterminated brace in extended properties",
       "Provider=MSDASQL.1;Extended Properties=\"PWD={topsecret\"",
       "a brace that is never closed in its Extended Properties", "topsecret"},
      {"item without =", "Provider=MSDASQL.1;Data Source;Password=topsecret",
       "an item without \"=\" (\"Data Source\")", "topsecret"},
      {"; in an unbraced extended value",
       "Provider=MSDASQL.1;Extended Properties=\"Database=/a;b.db;PWD=topsecret\"",
       "an item without \"=\" (\"b.db\") in its Extended Properties", "topsecret"},
      {"= inside a keyword", "Provider=MSDASQL;a==b=1;Password=topsecret",
       "item \"a=b\" cannot be passed to ODBC", "topsecret"},
  };
  for (const Refusal& c : cases) {
    try {
      ToOdbcConnectionString(c.stored);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const DbError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.messagePart), std::string::npos) << c.name << ": " << message;
      EXPECT_EQ(message.find(c.secret), std::string::npos) << c.name << ": " << message;
    }
  }
}

struct Masking {
  const char* name;
  std::string text;
  std::string masked;
};

TEST(ConnectionStringTest, MasksPasswords) {
  const std::vector<Masking> cases = {
      {"provider form", "Provider=MSDASQL.1;Data Source=Orders;User ID=edi;Password=secret",
       "Provider=MSDASQL.1;Data Source=Orders;User ID=edi;Password=***"},
      {"ODBC form", "DSN=Orders;UID=edi;PWD=secret;X=1", "DSN=Orders;UID=edi;PWD=***;X=1"},
      {"braced, with ; and }}", "PWD={se;c}}ret};DSN=x", "PWD=***;DSN=x"},
      {"quoted, with ;", "Password=\"se;cret\";DSN=x", "Password=***;DSN=x"},
      {"keyword in any case", "pAsSwOrD = secret ;DSN=x", "pAsSwOrD = *** ;DSN=x"},
      {"inside extended properties", "Provider=MSDASQL.1;Extended Properties=\"DSN=x;PWD=secret\"",
       "Provider=MSDASQL.1;Extended Properties=\"DSN=x;PWD=***\""},
      {"extended properties keep their quoting",
       "Extended Properties=\"DSN=\"\"q\"\";PWD=s\";UID=u",
       "Extended Properties=\"DSN=\"\"q\"\";PWD=***\";UID=u"},
      {"a password keyword with more words", "Jet OLEDB:Database Password=secret;DSN=x",
       "Jet OLEDB:Database Password=***;DSN=x"},
      {"two passwords", "PWD=one;Password=two", "PWD=***;Password=***"},
      {"empty password", "DSN=x;PWD=;UID=u", "DSN=x;PWD=***;UID=u"},
      {"no password", "DSN=x;UID=u", "DSN=x;UID=u"},
      {"unterminated password", "DSN=x;PWD={secret", "DSN=x;PWD=***"},
      {"unterminated value swallowing the password", "DSN=x;Database=\"abc;PWD=secret",
       "DSN=x;Database=\"abc;PWD=***"},
      {"stray text after a quoted password", "DSN=x;PWD=\"se\"cret;UID=u", "DSN=x;PWD=***"},
  };
  for (const Masking& c : cases) EXPECT_EQ(MaskConnectionString(c.text), c.masked) << c.name;
}

TEST(ConnectionStringTest, MasksPasswordsCopiedIntoOtherText) {
  const std::string connection =
      "Provider=MSDASQL.1;Password=\"p;w\";Extended Properties=\"PWD=x2y\"";
  const std::vector<std::string> passwords = ConnectionPasswords(connection);
  EXPECT_EQ(passwords, (std::vector<std::string>{"p;w", "x2y"}));
  EXPECT_EQ(MaskSecrets("login p;w failed, also x2y and x2yx2y", passwords),
            "login *** failed, also *** and x2yx2y");
}

// Whole values are masked, never the letters of other words.
struct MaskCase {
  const char* name;
  std::string text;
  std::vector<std::string> secrets;
  std::string masked;
};

TEST(ConnectionStringTest, MasksWholeValuesOnly) {
  const std::vector<MaskCase> cases = {
      {"a one-letter password inside words",
       "response p (PWD=p;)",
       {"p"},
       "response *** (PWD=***;)"},
      {"at the start and the end", "s3 and s3", {"s3"}, "*** and ***"},
      {"a URL's user part", "http://bob:s3cr@host/x", {"s3cr"}, "http://bob:***@host/x"},
      {"a longer word holding it", "as3cr s3cr_ s3cr9", {"s3cr"}, "as3cr ***_ s3cr9"},
      {"letters above 127 are letters", "\xE9pw pw", {"pw"}, "\xE9pw ***"},
      {"the longer secret first", "key=abcd abc", {"abcd", "abc"}, "key=*** ***"},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(MaskSecrets(c.text, c.secrets), c.masked) << c.name;
}

struct Markers {
  const char* name;
  std::string sql;
  std::string positional;
  std::vector<std::string> names;
};

TEST(PositionalSqlTest, ReplacesNamedMarkersOutsideQuotesAndComments) {
  const std::vector<Markers> cases = {
      {"two markers",
       "select * from t where a = :par1 and b=:par2",
       "select * from t where a = ? and b=?",
       {"par1", "par2"}},
      {"repeated marker", "a = :par1 or b = :par1", "a = ? or b = ?", {"par1", "par1"}},
      {"quoted text", "a = ':par1' and b = :par2", "a = ':par1' and b = ?", {"par2"}},
      {"quoted identifier", "\"col:x\" = :v", "\"col:x\" = ?", {"v"}},
      {"cast", "x::integer = :par1", "x::integer = ?", {"par1"}},
      {"line comment", "-- :c\n:par1", "-- :c\n?", {"par1"}},
      {"block comment", "/* :c */ :p", "/* :c */ ?", {"p"}},
      {"time literal", "t = time '10:20:30'", "t = time '10:20:30'", {}},
      {"positional marker stays", "a = ? and b = :b", "a = ? and b = ?", {"b"}},
      {"colon after a name", "a:b", "a:b", {}},
  };
  for (const Markers& c : cases) {
    std::vector<std::string> names;
    EXPECT_EQ(PositionalSql(c.sql, names), c.positional) << c.name;
    EXPECT_EQ(names, c.names) << c.name;
  }
}

}  // namespace
}  // namespace odbc
