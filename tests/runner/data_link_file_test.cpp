/*
 * Tests turn tagged key+value link text with CRLF line ends into a DataLink for a source or target
 * side, with defaults filled from a settings store, and check that the link file reader and writer
 * round-trip. Read splits the text with SplitTaggedLines and passes the lines to
 * ParseDataLinkLines, which is how the early tests check key handling. The DataLinkFileTest cases
 * go through files in a scratch directory with ReadDataLinkFile and WriteDataLinkFile. They check
 * that a SettingsError names the file, that a second save writes the same bytes, and that a
 * refused write leaves the old file unchanged.
 */
#include "runner/settings/data_link_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/tagged_line.h"
#include "runner/settings/settings_io.h"
#include "settings_test_support.h"

namespace runner {
namespace {

using testing::FileBytes;
using testing::PutFile;

// An empty store, so every expected default below comes from the parser itself; the FTP password
// test builds its own store to show a store value winning.
const store::SettingsStore kDefaults;

// Takes a whole file as one string and reads it on the source side unless told otherwise.
DataLink Read(const std::string& text, LinkSide side = LinkSide::Source) {
  return ParseDataLinkLines(tagged::SplitTaggedLines(text), side, kDefaults);
}

// Copies the given cells into the leading cells of a ParameterRow and leaves the rest default, so
// Row({"@id", "ftInteger"}) can equal a row parsed from a two-piece STORPROC line.
ParameterRow Row(std::initializer_list<std::string> cells) {
  ParameterRow row;
  std::copy(cells.begin(), cells.end(), row.begin());
  return row;
}

// SDBLNK+N makes a transport link, so databaseLink is false; with no POP3PO line, the port keeps
// its default of "110".
TEST(DataLinkTest, APop3SourceOnItsHostKeepsTheDefaultPort) {
  const DataLink link = Read("SDBLNK+N\r\nPOP3GO+Y\r\nPOP3HO+mail.example.com\r\n");
  EXPECT_FALSE(link.databaseLink);
  EXPECT_TRUE(link.Flag(LinkKey::Pop3Receive));
  EXPECT_FALSE(link.Flag(LinkKey::FtpReceive));
  EXPECT_EQ(link.Value(LinkKey::Pop3Host), "mail.example.com");
  EXPECT_EQ(link.Value(LinkKey::Pop3Port), "110");
}

// With only SDBLNK+N present, every transport value takes its default. For the FTP password, a
// kFtpDefaultPassword set in the store ("site-guest") beats the built-in default, and an FTPPAS
// line in the file beats both.
TEST(DataLinkTest, TransportDefaultsAndTheStoresFtpPassword) {
  const DataLink source = Read("SDBLNK+N\r\n");
  EXPECT_EQ(source.Value(LinkKey::FtpHost), "ftp.");
  EXPECT_EQ(source.Value(LinkKey::FtpPort), "21");
  EXPECT_EQ(source.Value(LinkKey::FtpUser), "anonymous");
  EXPECT_EQ(source.Value(LinkKey::FtpPassword), "quillbend");
  EXPECT_EQ(source.Index(LinkKey::HttpProtocol), 0);
  EXPECT_EQ(source.Index(LinkKey::HttpMethod), -1);
  // The SMTP and HTTP port defaults belong to the target side, so this read uses LinkSide::Target.
  const DataLink target = Read("SDBLNK+N\r\n", LinkSide::Target);
  EXPECT_EQ(target.Value(LinkKey::SmtpPort), "25");
  EXPECT_EQ(target.Value(LinkKey::SmtpAuthentication), "None");
  EXPECT_EQ(target.Value(LinkKey::HttpPort), "443");

  store::SettingsStore site;
  site.Set(store::kFtpDefaultPassword, "site-guest");
  const auto lines = tagged::SplitTaggedLines("SDBLNK+N\r\n");
  EXPECT_EQ(ParseDataLinkLines(lines, LinkSide::Source, site).Value(LinkKey::FtpPassword),
            "site-guest");
  const auto own = tagged::SplitTaggedLines("SDBLNK+N\r\nFTPPAS+own\r\n");
  EXPECT_EQ(ParseDataLinkLines(own, LinkSide::Source, site).Value(LinkKey::FtpPassword), "own");
}

// Each case compares the whole DatabaseLink with the defaults changed only in the listed fields.
// Keys are matched on their first eight characters, and a value begins at the tenth character
// whatever sits at the ninth. So "DATABASE=DSN=x;PWD=p" gives "DSN=x;PWD=p", and a bare "CACHESIZ"
// sets cacheSize to "" rather than keeping the default.
TEST(DataLinkTest, DatabaseBlocksAreReadByTheirFirstEightCharacters) {
  struct Case {
    const char* name;
    std::string text;
    DatabaseLink expected;
  };
  DatabaseLink defaults;
  // Starts from a copy of the defaults and applies one change, so each expected value lists only
  // what differs.
  const auto with = [&](auto change) {
    DatabaseLink link = defaults;
    change(link);
    return link;
  };
  const Case cases[] = {
      {"SQL before DATABASE+ is lost",
       "SELECT a\r\nFROM t\r\nDATABASE+DSN=orders\r\nSELECT b\r\nFROM u\r\n",
       with([](DatabaseLink& l) {
         // Only the two SQL lines after the DATABASE+ line are kept; the two before it are gone.
         l.connectionString = "DSN=orders";
         l.sqlLines = {"SELECT b", "FROM u"};
       })},
      {"values from the 10th character, whatever the separator",
       "SDBLNK+Y\r\nDATABASE=DSN=x;PWD=p\r\nCACHESIZ+250\r\nMAXRECOR+10\r\nCTIMEOUT+900\r\n"
       "SAVERS+Y\r\n",
       with([](DatabaseLink& l) {
         l.connectionString = "DSN=x;PWD=p";
         l.cacheSize = "250";
         l.maxRecords = "10";
         l.timeOut = "900";
         l.saveResults = true;
       })},
      {"user name and password lines mean nothing", "USERNAME+sa\r\nPASSWORD+pw\r\nSELECT 1\r\n",
       with([](DatabaseLink& l) { l.sqlLines = {"SELECT 1"}; })},
      {"SAVERS+N after SAVERS+Y turns it off", "SAVERS+Y\r\nSAVERS+N\r\n", defaults},
      {"an SQL line that begins with a key is that key",
       "DATABASE+DSN=x\r\nSELECT a\r\nDATABASEX\r\n",
       with([](DatabaseLink& l) { l.sqlLines = {"SELECT a"}; })},
      {"a two-cell parameter line fills two cells", "STORPROC+@id,ftInteger,\r\n",
       with([](DatabaseLink& l) {
         // The trailing comma gives an empty third piece, which is the same as the default cell.
         l.parameterRows = {Row({"@id", "ftInteger"})};
       })},
      {"pieces past the eleventh are dropped", "STORPROC+1,2,3,4,5,6,7,8,9,10,11,12,13,\r\n",
       with([](DatabaseLink& l) {
         // Thirteen pieces are given, and only the first eleven are kept.
         l.parameterRows = {Row({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"})};
       })},
      {"a short key line has no value", "CACHESIZ\r\n",
       with([](DatabaseLink& l) { l.cacheSize = ""; })},
      {"transport keys in database mode are SQL", "SDBLNK+Y\r\nPOP3HO+mail\r\n",
       with([](DatabaseLink& l) { l.sqlLines = {"POP3HO+mail"}; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DataLink link = Read(c.text);
    EXPECT_EQ(link.database, c.expected);
    // Pop3Host stays empty in every case, even in the case with a POP3HO line, which database mode
    // takes as SQL text.
    EXPECT_EQ(link.Value(LinkKey::Pop3Host), "");
  }
}

// Only a value strictly above 600 carries over, so "601" does and "600" does not; a transport link
// never has a connection timeout.
TEST(DataLinkTest, ATimeOutAbove600BecomesTheConnectionsTimeOut) {
  struct Case {
    std::string timeOut;
    std::optional<int> connection;
  };
  const Case cases[] = {{"900", 900}, {"601", 601}, {"600", std::nullopt}, {"30", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(Read("SDBLNK+Y\r\nCTIMEOUT+" + c.timeOut + "\r\n").ConnectionTimeOut(), c.connection)
        << c.timeOut;
  }
  EXPECT_EQ(Read("SDBLNK+N\r\n").ConnectionTimeOut(), std::nullopt);
}

// An ATTn or TXTn value is everything after the first "+", so "3+4 = 7" stays whole. The digit
// does not place the entry: ATT0 and ATT7 become two adjacent items. A bare "TXT" line is kept as
// a body line of its own.
TEST(DataLinkTest, TargetListsTakeTheTextAfterTheFirstPlus) {
  const DataLink link = Read(
      "SDBLNK+N\r\nSMTPGO+Y\r\nFTPUGO+Y\r\nATT0+/docs/terms.pdf\r\nTXT0+Dear partner,\r\n"
      "TXT1+totals: 3+4 = 7\r\nATT7+/docs/b.pdf\r\nTXT\r\n",
      LinkSide::Target);
  EXPECT_TRUE(link.Flag(LinkKey::SmtpSend));
  EXPECT_TRUE(link.Flag(LinkKey::FtpSend));
  EXPECT_EQ(link.attachments, (std::vector<std::string>{"/docs/terms.pdf", "/docs/b.pdf"}));
  EXPECT_EQ(link.bodyLines, (std::vector<std::string>{"Dear partner,", "totals: 3+4 = 7", "TXT"}));
}

// The same text is read from both sides. The POP3 keys, FTPDRF and MANURC count only for the
// source, while SMTP, ATT, FTPURF and MANUSD count only for the target; FTPHST is read by the
// target.
TEST(DataLinkTest, EachSideReadsOnlyItsOwnKeys) {
  const std::string text =
      "SDBLNK+N\r\nPOP3HO+mail\r\nSMTPHO+smtp\r\nATT0+/a\r\nFTPHST+ftp.example.com\r\n"
      "FTPDRF+in.edi\r\nFTPURF+out.edi\r\nMANURC+Y\r\nMANUSD+Y\r\n";
  const DataLink source = Read(text, LinkSide::Source);
  EXPECT_EQ(source.Value(LinkKey::Pop3Host), "mail");
  EXPECT_EQ(source.Value(LinkKey::SmtpHost), "");
  EXPECT_TRUE(source.attachments.empty());
  EXPECT_EQ(source.Value(LinkKey::FtpRemoteFile), "in.edi");
  EXPECT_EQ(source.Value(LinkKey::FtpUploadFile), "");
  EXPECT_TRUE(source.Flag(LinkKey::ManualReceive));
  EXPECT_FALSE(source.Flag(LinkKey::ManualSend));
  const DataLink target = Read(text, LinkSide::Target);
  EXPECT_EQ(target.Value(LinkKey::Pop3Host), "");
  EXPECT_EQ(target.Value(LinkKey::SmtpHost), "smtp");
  EXPECT_EQ(target.attachments, std::vector<std::string>{"/a"});
  EXPECT_EQ(target.Value(LinkKey::FtpHost), "ftp.example.com");
  EXPECT_EQ(target.Value(LinkKey::FtpUploadFile), "out.edi");
  EXPECT_TRUE(target.Flag(LinkKey::ManualSend));
}

// The last argument collects the switch keys set to Y, in file order. POP3GO+N followed by
// POP3GO+Y reports Pop3Receive once, at the place of its Y line.
TEST(DataLinkTest, TheSwitchesTurnedOnAreReportedInFileOrder) {
  std::vector<LinkKey> on;
  ParseDataLinkLines(tagged::SplitTaggedLines("SDBLNK+N\r\nFTPDGO+Y\r\nPOP3GO+N\r\nMANURC+Y\r\n"
                                              "POP3GO+Y\r\nSDBLNK+Y\r\nHTTPRC+Y\r\n"),
                     LinkSide::Source, kDefaults, "", &on);
  // After "SDBLNK+Y" the last line is SQL text, not a switch.
  EXPECT_EQ(on, (std::vector<LinkKey>{LinkKey::FtpReceive, LinkKey::ManualReceive,
                                      LinkKey::Pop3Receive}));
}

// HTPPRO and HTPMET values are read as integers, and Index returns them.
TEST(DataLinkTest, IndexKeysAreWholeNumbers) {
  const DataLink link = Read("SDBLNK+N\r\nHTPPRO+1\r\nHTPMET+2\r\n");
  EXPECT_EQ(link.Index(LinkKey::HttpProtocol), 1);
  EXPECT_EQ(link.Index(LinkKey::HttpMethod), 2);
}

// The fixture gives each test a scratch directory; Path names a file inside it.
class DataLinkFileTest : public testing::ScratchDirTest {};

// The integer check is strict: "1.0", an empty value and a leading space all fail. The message
// quotes the value, and path() returns the file being read.
TEST_F(DataLinkFileTest, ANumberThatIsNoWholeNumberFailsTheReaderNamingTheFile) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"SDBLNK+N\r\nHTPMET+x\r\n", "'x' is not a valid integer value"},
      {"SDBLNK+N\r\nHTPPRO+1.0\r\n", "'1.0' is not a valid integer value"},
      {"SDBLNK+N\r\nHTPMET+\r\n", "'' is not a valid integer value"},
      {"SDBLNK+Y\r\nCTIMEOUT+ten\r\n", "'ten' is not a valid integer value"},
      {"SDBLNK+Y\r\nCTIMEOUT+ 900\r\n", "' 900' is not a valid integer value"},
  };
  const std::string path = Path("Source_A.lik");
  for (const Case& c : cases) {
    PutFile(path, c.text);
    try {
      ReadDataLinkFile(path, LinkSide::Source, kDefaults);
      // This line runs only if the read accepted a value that is not a whole number.
      ADD_FAILURE() << c.text;
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.path(), path);
    }
  }
}

// The read drops the STORPROC line of eleven empty cells, so the first save leaves it out and the
// second save writes the same bytes.
TEST_F(DataLinkFileTest, ADatabaseLinkSavedTwiceHasNotGrown) {
  const std::string path = Path("Source_A.lik");
  // Links in use hold, for an empty parameter grid, one "STORPROC+" line of
  // eleven empty cells.
  PutFile(path,
          "SDBLNK+Y\r\nDATABASE+DSN=orders\r\nCACHESIZ+100\r\nMAXRECOR+0\r\nCTIMEOUT+600\r\n"
          "SAVERS+N\r\nSTORPROC+,,,,,,,,,,,\r\nSELECT *\r\nFROM orders\r\n");
  WriteDataLinkFile(path, ReadDataLinkFile(path, LinkSide::Source, kDefaults));
  const std::string once = FileBytes(path);
  EXPECT_EQ(once,
            "SDBLNK+Y\r\nDATABASE+DSN=orders\r\nCACHESIZ+100\r\nMAXRECOR+0\r\nCTIMEOUT+600\r\n"
            "SAVERS+N\r\nSELECT *\r\nFROM orders\r\n");
  WriteDataLinkFile(path, ReadDataLinkFile(path, LinkSide::Source, kDefaults));
  EXPECT_EQ(FileBytes(path), once);
}

// Each text is written in the writer's own key order and form, so read then write gives the same
// bytes back, and reading the written file gives an equal DataLink. The target case spells out
// every transport key, including ones that only hold their defaults.
TEST_F(DataLinkFileTest, EachKindOfLinkReadWrittenAndReadAgainIsTheSame) {
  struct Case {
    const char* name;
    LinkSide side;
    std::string text;  // as the writer puts it
  };
  const Case cases[] = {
      {"database link", LinkSide::Target,
       "SDBLNK+Y\r\nDATABASE+DSN=erp;UID=edi;PWD=secret\r\nCACHESIZ+50\r\nMAXRECOR+5\r\n"
       "CTIMEOUT+900\r\nSAVERS+Y\r\nSTORPROC+@id,id,ftInteger,KEEP1,,,,pdInput,,,,\r\n"
       "STORPROC+,note,ftString,,,,,,,,,\r\nEXECUTE PROCEDURE put_order (KEEP1)\r\n"},
      {"source transports", LinkSide::Source,
       "SDBLNK+N\r\nPOP3HO+mail.example.com\r\nPOP3PO+995\r\nPOP3US+edi\r\nPOP3PS+pop secret\r\n"
       "POP3AT+/srv/in/*.*\r\nPOP3DE+Y\r\nFTPDDE+N\r\nPOP3GO+Y\r\nFTPDGO+Y\r\nHTTPRC+N\r\n"
       "MANURC+N\r\nFTPHST+ftp.example.com\r\nFTPPRT+21\r\nFTPUSR+edi\r\nFTPPAS+ftp secret\r\n"
       "FTPDRF+/out/*.edi\r\nFTPMOV+/out/done\r\nFTPDLF+/srv/in/x.edi\r\n"
       "HTPURL+https://example.com/get\r\nHTPPRO+1\r\nHTPMET+1\r\nHTPSSL+Y\r\nHTPUSR+web\r\n"
       "HTPPAS+web secret\r\n"},
      {"target transports", LinkSide::Target,
       "SDBLNK+N\r\nSMTPHO+smtp.example.com\r\nSMTPPO+587\r\nSMTPID+edi\r\nSMTPNM+EDI Desk\r\n"
       "SMTPEM+edi@example.com\r\nSMTPTO+orders@partner.example\r\nSMTPCC+\r\nSMTPBC+audit@x\r\n"
       "SMTPSJ+Orders + invoices\r\nSMTPAU+Simple Login\r\nSMTPPW+smtp secret\r\nSMTPGO+Y\r\n"
       "SMTPDX+Y\r\nFTPUGO+Y\r\nHTTPSD+N\r\nMANUSD+N\r\nATT0+/docs/terms.pdf\r\n"
       "ATT1+/docs/prices.csv\r\nTXT0+Dear partner,\r\nTXT1+  totals: 3+4\r\n"
       "FTPHST+ftp.\r\nFTPPRT+21\r\nFTPUSR+anonymous\r\nFTPPAS+quillbend\r\nFTPURF+in/x.edi\r\n"
       "HTPURL+\r\nHTPPRO+0\r\nHTPMET+-1\r\nHTPSSL+N\r\nHTPUSR+\r\nHTPPAS+\r\nHTPPRT+443\r\n"
       "HTPPE1+X-Partner: 42\r\nHTPPE2+\r\nHTPPE3+\r\nHTPPE4+\r\nHTPPE5+\r\n"
       "HTPPCT+application/edi-x12\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("link.lik");
    PutFile(path, c.text);
    const DataLink read = ReadDataLinkFile(path, c.side, kDefaults);
    WriteDataLinkFile(path, read);
    EXPECT_EQ(FileBytes(path), c.text);
    EXPECT_EQ(ReadDataLinkFile(path, c.side, kDefaults), read);
  }
}

// The writer checks the values before it touches the file. A "," inside a parameter cell, or a
// line break inside an SQL line, would split differently when read back. The writer then throws a
// SettingsError that names the path and the row and cell, counted from 1, and the file keeps its
// old bytes.
TEST_F(DataLinkFileTest, ValuesThatWouldNotReadBackAreRefusedAndTheFileStays) {
  const std::string path = Path("Target_A.lik");
  PutFile(path, "SDBLNK+Y\r\nDATABASE+DSN=x\r\n");
  DataLink link(LinkSide::Target, kDefaults);
  link.databaseLink = true;
  link.database.parameterRows = {Row({"@a", "a,b"})};
  try {
    WriteDataLinkFile(path, link);
    ADD_FAILURE() << "written";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_EQ(std::string(e.what()),
              "Cannot write file " + path + ": Parameter row 1, cell 2 cannot hold a \",\"");
  }
  link.database.parameterRows.clear();
  link.database.sqlLines = {"SELECT 1\nFROM t"};
  EXPECT_THROW(WriteDataLinkFile(path, link), SettingsError);
  EXPECT_EQ(FileBytes(path), "SDBLNK+Y\r\nDATABASE+DSN=x\r\n");
}

}  // namespace
}  // namespace runner
