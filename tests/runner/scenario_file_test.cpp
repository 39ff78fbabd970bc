/*
 * Tests the one-line text of a scenario file and its round trip. ParseScenarioLine cuts the text
 * after the program part into eleven ScenarioArgument values and reads argument 1 as empty.
 * CompleteScenarioNames then puts bare names into the directory of their kind or into the home
 * directory. ScenarioArgumentText and ReplaceScenarioArgument find and swap one argument where the
 * reader would cut it, leaving the rest of the line's bytes alone. ScenarioLineText and
 * WriteScenarioFile write the line back and refuse values that hold a quote or a line break, while
 * ReadScenarioFile reads the last non-blank line of a file.
 */
#include "runner/settings/scenario_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runner/settings/settings_io.h"
#include "settings_test_support.h"

namespace runner {
namespace {

using testing::FileBytes;
using testing::PutFile;
using enum ScenarioArgument;

// Takes all eleven values in ScenarioArgument order, so every case spells out the whole line.
ScenarioLine Line(std::array<std::string, kScenarioArgumentCount> arguments) {
  return ScenarioLine{std::move(arguments)};
}

// The line of the "A.bat" scenario: bare names, markers, an empty eleventh.
const std::string kABat =
    "C:\\EDI\\kalmora \"A.bat\" \"P.ini\" \"IN.for\" \"OUT.for\" \"*.txt\" \"X.fil\" \"AUTO\" "
    "\"@\" \"@\" \"Orders\" \"\"";

TEST(ScenarioLineTest, TheReaderCutsTheLineAtItsQuotes) {
  struct Case {
    const char* name;
    std::string line;
    ScenarioLine expected;
  };
  // In the last case the shift leaves twelve quoted values. The eleventh then runs from its own
  // opening quote to the line's last quote, taking in Orders, a quote, a blank and the next quote.
  const Case cases[] = {
      {"eleven arguments; argument 1 is not taken", kABat,
       Line({"", "P.ini", "IN.for", "OUT.for", "*.txt", "X.fil", "AUTO", "@", "@", "Orders", ""})},
      {"full paths and a next scenario",
       "/srv/edi/kalmora \"/srv/edi/Edibat/A.bat\" \"/srv/edi/P.ini\" \"/m/IN.for\" \"\" "
       "\"/in/*.txt\" \"\" \"/out/x.out\" \"/l/S.lik\" \"/l/T.lik\" \"Orders in\" \"B.bat\"",
       Line({"", "/srv/edi/P.ini", "/m/IN.for", "", "/in/*.txt", "", "/out/x.out", "/l/S.lik",
             "/l/T.lik", "Orders in", "B.bat"})},
      {"a blank in the program path goes with argument 1",
       "C:\\My EDI\\kalmora \"C:\\My EDI\\Edibat\\A.bat\" \"P.ini\" \"\" \"\" \"\" \"\" \"\" "
       "\"@\" \"@\" \"\" \"\"",
       Line({"", "P.ini", "", "", "", "", "", "@", "@", "", ""})},
      {"blanks at either end of a value stay",
       "k \"a\" \" P.ini \" \"\" \"\" \"\" \"\" \"\" \" @\" \"@ \" \" N \" \" B \"",
       Line({"", " P.ini ", "", "", "", "", "", " @", "@ ", " N ", " B "})},
      {"ten arguments, the tenth empty: no description, no next scenario",
       "k \"A.bat\" \"P.ini\" \"\" \"\" \"\" \"\" \"\" \"@\" \"@\" \"\"",
       Line({"", "P.ini", "", "", "", "", "", "@", "@", "", ""})},
      {"ten arguments, the tenth not empty: it becomes the eleventh less its first character",
       "k \"A.bat\" \"P.ini\" \"\" \"\" \"\" \"\" \"\" \"@\" \"@\" \"Orders\"",
       Line({"", "P.ini", "", "", "", "", "", "@", "@", "", "rders"})},
      {"a quote and a blank inside a value shift the arguments after it",
       "k \"A.bat\" \"P.ini\" \"IN\" x.for\" \"OUT.for\" \"*.txt\" \"X.fil\" \"AUTO\" \"@\" \"@\" "
       "\"Orders\" \"\"",
       // The "x" after the blank is taken for the next argument's opening quote.
       Line({"", "P.ini", "IN", ".for", "OUT.for", "*.txt", "X.fil", "AUTO", "@", "@",
             "Orders\" \""})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseScenarioLine(c.line), c.expected) << c.name;
  }
}

TEST(ScenarioLineTest, RelativeNamesAreCompletedAndMarkersAreNot) {
  // Each kind gets its own directory, so the expected values show which kind completed which
  // argument: IN.for under maps, *.txt under in, X.fil under fil, and the two links under links.
  Directories dirs;
  dirs[DirectoryKind::Message] = "/edi/maps";
  dirs[DirectoryKind::Source] = "/edi/in";
  dirs[DirectoryKind::CrossWalk] = "/edi/fil";
  dirs[DirectoryKind::Target] = "/edi/out";
  dirs[DirectoryKind::DataLink] = "/edi/links";
  struct Case {
    const char* name;
    ScenarioLine line;
    ScenarioLine completed;
  };
  // The business partner has no kind here and goes into the home directory /edi. AUTO in upper
  // case, bare XMLMAPPER, @, and values holding a /, a backslash or a | stay as written. Arguments
  // 1, 10 and 11 are never completed. On empty input, arguments 4, 6 and 7 stay empty, while the
  // others become their directory with a trailing /.
  const Case cases[] = {
      {"the A.bat scenario", ParseScenarioLine(kABat),
       Line({"", "/edi/P.ini", "/edi/maps/IN.for", "/edi/maps/OUT.for", "/edi/in/*.txt",
             "/edi/fil/X.fil", "AUTO", "@", "@", "Orders", ""})},
      {"empty names: some completed to their directory",
       Line({"", "", "", "", "", "", "", "", "", "", ""}),
       Line({"", "/edi/", "/edi/maps/", "", "/edi/in/", "", "", "/edi/links/", "/edi/links/", "",
             ""})},
      {"markers and names with a separator stay",
       Line({"A.bat", "C:\\EDI\\P.ini", "C:\\MAPS\\XMLMAPPER", "sub/OUT.for", "ADOMAP|DSN=x|850||",
             "/f/X.fil", "ADOTRG|DSN=x|850|t.out|", "@", "@", "N", "B.bat"}),
       Line({"A.bat", "C:\\EDI\\P.ini", "C:\\MAPS\\XMLMAPPER", "sub/OUT.for", "ADOMAP|DSN=x|850||",
             "/f/X.fil", "ADOTRG|DSN=x|850|t.out|", "@", "@", "N", "B.bat"})},
      {"XMLMAPPER without a directory stays, auto in lower case is a name",
       Line({"", "P.ini", "XMLMAPPER", "OUT.for", "ADOINS|DSN=x|850|a.inp|", "", "auto", "S.lik",
             "T.lik", "", ""}),
       Line({"", "/edi/P.ini", "XMLMAPPER", "/edi/maps/OUT.for", "ADOINS|DSN=x|850|a.inp|", "",
             "/edi/out/auto", "/edi/links/S.lik", "/edi/links/T.lik", "", ""})},
      {"a target with a | is a database field",
       Line({"", "/P.ini", "/a.for", "", "/in", "", "a|b", "@", "@", "", ""}),
       Line({"", "/P.ini", "/a.for", "", "/in", "", "a|b", "@", "@", "", ""})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompleteScenarioNames(c.line, dirs, "/edi"), c.completed) << c.name;
  }
}

TEST(ScenarioLineTest, OneArgumentIsReplacedWhereTheReaderCutsIt) {
  struct Case {
    const char* name;
    std::string line;
    ScenarioArgument argument;
    std::optional<std::string> text;
    std::string replaced;  // with "NEW"
  };
  // When the line is too short for the argument, or is no scenario line at all, the text is
  // nullopt and the replacement returns the line unchanged. Argument 1 can be replaced even though
  // the reader never returns it.
  const Case cases[] = {
      {"argument 1, which the reader skips", kABat, ScenarioFile, "A.bat",
       "C:\\EDI\\kalmora \"NEW\" \"P.ini\" \"IN.for\" \"OUT.for\" \"*.txt\" \"X.fil\" \"AUTO\" "
       "\"@\" \"@\" \"Orders\" \"\""},
      {"argument 2, the rest as it stands", "/h/kalmora \"A.bat\" \"/h/P.ini\" \"\" \"\"",
       BusinessPartner, "/h/P.ini", "/h/kalmora \"A.bat\" \"NEW\" \"\" \"\""},
      {"an empty argument", "/h/kalmora \"A.bat\" \"\" \"x\" \"\"", BusinessPartner, "",
       "/h/kalmora \"A.bat\" \"NEW\" \"x\" \"\""},
      {"a line too short for it", "/h/kalmora \"A.bat\" \"P.ini\"", SourceMessage, std::nullopt,
       "/h/kalmora \"A.bat\" \"P.ini\""},
      {"a line that is no scenario line", "CODE+Message Files", ScenarioFile, std::nullopt,
       "CODE+Message Files"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScenarioArgumentText(c.line, c.argument), c.text) << c.name;
    // Only the quoted span of the chosen argument is swapped; the program part and every other
    // argument keep their bytes, empty ones included.
    EXPECT_EQ(ReplaceScenarioArgument(c.line, c.argument, "NEW"), c.replaced) << c.name;
  }
}

// A default Directories has no entries, so every completed name falls back to the home directory,
// with its backslash turned into /: C:\EDI plus P.ini gives C:/EDI/P.ini.
TEST(ScenarioLineTest, AnEmptyDirectoryMeansTheHomeDirectory) {
  const ScenarioLine completed =
      CompleteScenarioNames(Line({"", "P.ini", "IN.for", "", "*.txt", "", "", "@", "@", "", ""}),
                            Directories(), "C:\\EDI");
  EXPECT_EQ(completed[BusinessPartner], "C:/EDI/P.ini");
  EXPECT_EQ(completed[SourceMessage], "C:/EDI/IN.for");
  EXPECT_EQ(completed[SourceFile], "C:/EDI/*.txt");
}

TEST(ScenarioLineTest, TheWriterWritesTheProgramPartAndElevenQuotedArguments) {
  const ScenarioLine line = Line({"/edi/bat/A.bat", "/edi/P.ini", "/m/IN.for", "", " a b ", "",
                                  "AUTO", "@", "@", "Orders", ""});
  // The program part is the given home followed by the program name. Each argument is quoted as it
  // stands, blanks included, and the line ends in CR LF.
  const std::string text = ScenarioLineText("/edi", line);
  EXPECT_EQ(text,
            "/edi/kalmora \"/edi/bat/A.bat\" \"/edi/P.ini\" \"/m/IN.for\" \"\" \" a b \" \"\" "
            "\"AUTO\" \"@\" \"@\" \"Orders\" \"\"\r\n");
  ScenarioLine expected = line;
  expected[ScenarioFile] = "";  // the reader never takes argument 1
  // The two characters of the CR LF are cut off before the written line is parsed back.
  EXPECT_EQ(ParseScenarioLine(text.substr(0, text.size() - 2)), expected);
}

TEST(ScenarioLineTest, AValueHoldingAQuoteOrALineBreakIsRefusedNamingTheArgument) {
  struct Case {
    ScenarioArgument argument;
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {SourceFile, "in\" x", "Source File (argument 5) cannot hold a double quote"},
      {NextScenario, "\"B.bat\"", "Next Scenario (argument 11) cannot hold a double quote"},
      {ScenarioName, "a\r\nb", "Scenario Name (argument 10) cannot hold a line break"},
  };
  for (const Case& c : cases) {
    // Every other argument stays empty, so only the bad value can cause the refusal.
    ScenarioLine line;
    line[c.argument] = c.value;
    try {
      // The expected message gives the argument's display name, its number and the character it
      // cannot hold.
      ScenarioLineText("/edi", line);
      ADD_FAILURE() << c.message;
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ScenarioLineTest, SkeletonsReadAsEmptyScenariosOfTheirPartner) {
  // The scenario skeleton has eleven arguments: its file name, the partner file, five empty names,
  // two @ link markers, and an empty name and next scenario.
  EXPECT_EQ(NewScenarioText("/edi", "New_Scenario20240102030405.bat", "/edi/bat/P.ini"),
            "/edi/kalmora \"New_Scenario20240102030405.bat\" \"/edi/bat/P.ini\" \"\" \"\" \"\" "
            "\"\" \"\" \"@\" \"@\" \"\" \"\"\r\n");
  // The partner skeleton has only ten arguments with the tenth empty, so by the ten-argument rule
  // the reader gives it no description and no next scenario.
  const std::string partner = NewPartnerScenarioText("/edi", "S.bat", "/edi/bat/P.ini");
  EXPECT_EQ(partner,
            "/edi/kalmora \"S.bat\" \"/edi/bat/P.ini\" \"\" \"\" \"\" \"\" \"\" \"@\" \"@\" "
            "\"\"\r\n");
  EXPECT_EQ(ParseScenarioLine(partner.substr(0, partner.size() - 2)),
            Line({"", "/edi/bat/P.ini", "", "", "", "", "", "@", "@", "", ""}));
}

class ScenarioFileTest : public testing::ScratchDirTest {};

TEST_F(ScenarioFileTest, TheLastLineOfTheFileCounts) {
  // Blank and whitespace-only lines come before and after both scenario lines, and the second line
  // has leading blanks before its program part.
  PutFile(Path("flow.bat"),
          "\r\n   \r\n/edi/kalmora \"A.bat\" \"A.ini\" \"\" \"\" \"\" \"\" \"\" \"@\" \"@\" \"\" "
          "\"\"\r\n"
          "\r\n  /edi/kalmora \"B.bat\" \"B.ini\" \"\" \"\" \"\" \"\" \"\" \"@\" \"@\" \"\" "
          "\"\"\r\n\r\n");
  // Of the two scenario lines the later one is read, so the partner is B.ini.
  EXPECT_EQ(ReadScenarioFile(Path("flow.bat"))[BusinessPartner], "B.ini");
  PutFile(Path("empty.bat"), "\r\n");
  // A file holding only a line break reads as a default ScenarioLine, with no error.
  EXPECT_EQ(ReadScenarioFile(Path("empty.bat")), ScenarioLine());
}

// Arguments past the eleventh would run together into one next-scenario
// name: such a line is refused when it is loaded, naming the file.
TEST_F(ScenarioFileTest, ALineOfMoreThanElevenArgumentsIsRefusedNamingTheFile) {
  std::string eleven = "/edi/kalmora \"A.bat\" \"A.ini\"";
  // Nine empty values for arguments 3 to 11 make exactly eleven, the most a line may hold.
  for (int i = 3; i <= 11; ++i) eleven += " \"\"";
  PutFile(Path("eleven.bat"), eleven + "\r\n");
  EXPECT_EQ(ReadScenarioFile(Path("eleven.bat"))[BusinessPartner], "A.ini");

  std::string many = eleven;
  // Adds arguments 12 to 2000, so the refusal is checked for a very long line as well as for a
  // single twelfth argument.
  for (int i = 12; i <= 2000; ++i) many += " \"next" + std::to_string(i) + ".bat\"";
  for (const std::string& line : {eleven + " \"B.bat\"", many}) {
    PutFile(Path("many.bat"), line + "\r\n");
    try {
      ReadScenarioFile(Path("many.bat"));
      ADD_FAILURE() << "read";
    } catch (const SettingsError& e) {
      // The error carries the file's path in addition to naming it in the message.
      EXPECT_EQ(e.path(), Path("many.bat"));
      EXPECT_EQ(std::string(e.what()),
                "The scenario line of " + Path("many.bat") + " holds more than 11 arguments");
    }
  }
}

TEST_F(ScenarioFileTest, AScenarioWrittenAndReadGivesTheSameArguments) {
  // Every argument but the first is filled, so the comparison covers ten values; argument 1 is
  // empty because the reader never returns it.
  const ScenarioLine line = Line({"", "/edi/P.ini", "/m/IN.for", "/m/OUT.for", "/in/*.txt",
                                  "/f/X.fil", "AUTO", "/l/Source_A.lik", "@", "A", "/b/B.bat"});
  WriteScenarioFile(Path("A.bat"), "/edi", line);
  EXPECT_EQ(ReadScenarioFile(Path("A.bat")), line);
}

TEST_F(ScenarioFileTest, ARefusedLineLeavesTheFileAsItWas) {
  PutFile(Path("A.bat"), kABat + "\r\n");
  ScenarioLine line = ReadScenarioFile(Path("A.bat"));
  line[ScenarioName] = "the \"big\" one";
  try {
    // The refusal is wrapped as "Cannot write file", the path and the reason, and the file keeps
    // its old bytes.
    WriteScenarioFile(Path("A.bat"), "/edi", line);
    ADD_FAILURE() << "written";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.path(), Path("A.bat"));
    EXPECT_EQ(std::string(e.what()),
              "Cannot write file " + Path("A.bat") +
                  ": Scenario Name (argument 10) cannot hold a double quote");
  }
  EXPECT_EQ(FileBytes(Path("A.bat")), kABat + "\r\n");
}

}  // namespace
}  // namespace runner
