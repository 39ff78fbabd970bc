/*
 * Parses, edits, completes and writes the one-line scenario records. The reader strips the program
 * part and argument 1, then consumes the rest from the front with DropThroughPair, CutToPair and
 * CutToQuote. Each of these removes what it read, so the order of the calls decides which argument
 * gets which text. SpanOf finds arguments 1 to 8 by the same quote-blank marks without cutting, so
 * one argument can be read or replaced in place. LineText is the only writer, used for full lines
 * and for both skeletons.
 */
#include "runner/settings/scenario_file.h"

#include "platform/base/paths.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

// The program part of the line: the product word in lower case.
constexpr std::string_view kProgramName = "kalmora";
// In a written line, every argument but the last is followed by this pair, so it serves as the end
// mark for the reader and for SpanOf.
constexpr std::string_view kQuoteBlank = "\" ";

// Indexed by argument number less one, in the order of ScenarioArgument.
constexpr std::array<std::string_view, kScenarioArgumentCount> kCaptions = {
    "Scenario File",
    "Business Partner",
    "Source Message",
    "Target Message",
    "Source File",
    "CrossWalk",
    "Target File",
    "Data Source Configuration File",
    "Data Target Configuration File",
    "Scenario Name",
    "Next Scenario",
};

// Drops everything up to and including the next quote-blank pair after the
// first character (the opening quote). Without one only that first
// character goes: this is what turns a non-empty tenth argument of a
// ten-argument line into the eleventh.
void DropThroughPair(std::string& rest) {
  // The search starts at 1 so that the opening quote is never taken as an end. Example: for
  // "\"IN.for\" \"OUT\"" the pair is at 7, nine characters go, and "\"OUT\"" remains.
  const std::size_t pair = rest.find(kQuoteBlank, 1);
  rest.erase(0, pair == std::string::npos ? 1 : pair + kQuoteBlank.size());
}

// Arguments 2 to 8 and 10: from the second character up to the next
// quote-blank pair; empty when there is none.
std::string CutToPair(std::string& rest) {
  const std::size_t pair = rest.find(kQuoteBlank, 1);
  // Takes pair - 1 characters from index 1; in the same example that is "IN.for".
  std::string value = pair == std::string::npos ? std::string() : rest.substr(1, pair - 1);
  DropThroughPair(rest);
  return value;
}

// Argument 9: from the second character up to the next quote.
std::string CutToQuote(std::string& rest) {
  const std::size_t quote = rest.find('"', 1);
  // The value ends at the first quote while the drop runs through the next quote-blank pair; on a
  // line as written, both marks fall on the same closing quote.
  std::string value = quote == std::string::npos ? std::string() : rest.substr(1, quote - 1);
  DropThroughPair(rest);
  return value;
}

bool HoldsSeparator(std::string_view value) {
  return value.find_first_of("\\/") != std::string_view::npos;
}

bool Holds(std::string_view value, std::string_view part) {
  return value.find(part) != std::string_view::npos;
}

std::string ProgramPart(std::string_view homeDir) {
  return base::JoinPath(homeDir, kProgramName, homeDir);
}

std::string LineText(std::string_view homeDir, const std::string* arguments, std::size_t count) {
  std::string text = ProgramPart(homeDir);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& value = arguments[i];
    // Arguments are numbered from 1, hence i + 1.
    const auto argument = static_cast<ScenarioArgument>(i + 1);
    // A quote would move the reader's marks and a CR or LF would split the line. Either one
    // refuses the whole line, naming the argument's caption and number.
    const char* fault = value.find('"') != std::string::npos               ? "a double quote"
                        : value.find_first_of("\r\n") != std::string::npos ? "a line break"
                                                                           : nullptr;
    if (fault) {
      throw SettingsError(std::string(CaptionOf(argument)) + " (argument " + std::to_string(i + 1) +
                              ") cannot hold " + fault,
                          "");
    }
    // Each value goes in quotes after a blank; a count below eleven writes a shorter line, as the
    // partner skeleton does.
    text += " \"" + value + "\"";
  }
  return text + "\r\n";
}

ScenarioLine Skeleton(std::string_view scenarioFileName, std::string_view partnerPath) {
  ScenarioLine line;
  // Arguments 8 and 9 get "@", the no-link marker that completion leaves alone; every other
  // argument stays empty.
  line[ScenarioArgument::ScenarioFile] = scenarioFileName;
  line[ScenarioArgument::BusinessPartner] = partnerPath;
  line[ScenarioArgument::SourceLink] = "@";
  line[ScenarioArgument::TargetLink] = "@";
  return line;
}

}  // namespace

std::string_view CaptionOf(ScenarioArgument argument) {
  // The enum numbers arguments from 1, hence the minus one.
  return kCaptions[static_cast<std::size_t>(argument) - 1];
}

ScenarioLine ParseScenarioLine(std::string_view text) {
  using enum ScenarioArgument;
  std::string rest(text);
  // The program part ends at the first blank; a blank inside it leaves the
  // rest of the path to go with argument 1, which readers do not take.
  if (const std::size_t blank = rest.find(' '); blank != std::string::npos) {
    rest.erase(0, blank + 1);
  }
  // Drops argument 1, which the reader never keeps.
  DropThroughPair(rest);
  ScenarioLine line;
  // Arguments 2 to 8 each end at the next quote-blank pair, taken in this order from the front of
  // rest.
  for (ScenarioArgument a : {BusinessPartner, SourceMessage, TargetMessage, SourceFile, CrossWalk,
                             TargetFile, SourceLink}) {
    line[a] = CutToPair(rest);
  }
  line[TargetLink] = CutToQuote(rest);
  line[ScenarioName] = CutToPair(rest);
  // Argument 11 is whatever remains, less one character at each end. Example: ten arguments ending
  // in "Orders" leave "\"Orders\"" with no pair, so argument 10 came out empty, only the quote was
  // dropped, and argument 11 is "rders". A ten-argument line whose tenth is empty leaves a single
  // quote, so argument 11 is empty.
  line[NextScenario] = rest.size() >= 2 ? rest.substr(1, rest.size() - 2) : std::string();
  return line;
}

namespace {

struct ArgumentSpan {
  std::size_t start;  // the first character after the opening quote
  std::size_t end;    // the closing quote
};

std::optional<ArgumentSpan> SpanOf(std::string_view line, ScenarioArgument argument) {
  const auto wanted = static_cast<std::size_t>(argument);
  // Only arguments 1 to 8 end at a quote-blank pair in the reader; 9 ends at a quote, and 10 and
  // 11 are cut differently, so they give nothing.
  if (wanted < 1 || wanted > static_cast<std::size_t>(ScenarioArgument::SourceLink)) {
    return std::nullopt;
  }
  // The first blank ends the program part, and the opening quote of argument 1 follows it, as in
  // the reader.
  std::size_t open = line.find(' ');
  if (open == std::string_view::npos) return std::nullopt;
  ++open;
  for (std::size_t k = 1;; ++k) {
    // Example: in "P \"A.bat\" \"P.ini\"" open is 2 and the pair is at 8, so argument 1 spans 3 to
    // 8, "A.bat"; for later arguments open moves on to the next opening quote, 10.
    const std::size_t pair = line.find(kQuoteBlank, open + 1);
    // Running out of pairs before the wanted argument means the line does not hold it.
    if (pair == std::string_view::npos) return std::nullopt;
    if (k == wanted) return ArgumentSpan{open + 1, pair};
    open = pair + kQuoteBlank.size();
  }
}

}  // namespace

std::optional<std::string> ScenarioArgumentText(std::string_view line, ScenarioArgument argument) {
  const std::optional<ArgumentSpan> span = SpanOf(line, argument);
  if (!span) return std::nullopt;
  return std::string(line.substr(span->start, span->end - span->start));
}

std::string ReplaceScenarioArgument(std::string_view line, ScenarioArgument argument,
                                    std::string_view value) {
  const std::optional<ArgumentSpan> span = SpanOf(line, argument);
  // The value is spliced in as given, and every other character of the line stays as it was.
  if (!span) return std::string(line);
  return std::string(line.substr(0, span->start)) + std::string(value) +
         std::string(line.substr(span->end));
}

ScenarioLine ReadScenarioFile(const std::string& path) {
  const std::vector<std::string> lines = ReadSettingsLines(path);
  // A file without lines gives an all-empty line, not an error.
  if (lines.empty()) return ScenarioLine();
  ScenarioLine line = ParseScenarioLine(lines.back());
  // The rest after argument 10 is argument 11 whole: further arguments
  // would run together into one next-scenario name.
  if (Holds(line[ScenarioArgument::NextScenario], kQuoteBlank)) {
    // Example: twelve arguments leave "X\" \"Y" as argument 11, which holds the pair.
    throw SettingsError("The scenario line of " + path + " holds more than " +
                            std::to_string(kScenarioArgumentCount) + " arguments",
                        path);
  }
  return line;
}

ScenarioLine CompleteScenarioNames(const ScenarioLine& line, const Directories& directories,
                                   std::string_view homeDir) {
  using enum ScenarioArgument;
  ScenarioLine completed = line;
  // The conditions read the original line v while the changes go to the copy; a value holding a
  // separator is kept as it is.
  const auto complete = [&](ScenarioArgument argument, std::string_view directory, bool when) {
    std::string& value = completed[argument];
    // homeDir is passed so that an empty directory resolves to the home directory.
    if (when && !HoldsSeparator(value)) value = base::JoinPath(directory, value, homeDir);
  };
  const auto& v = line;
  // The partner file is completed against the home directory whatever its value.
  complete(BusinessPartner, homeDir, true);
  complete(SourceMessage, directories[DirectoryKind::Message],
           !Holds(v[SourceMessage], "XMLMAPPER"));
  complete(TargetMessage, directories[DirectoryKind::Message], !v[TargetMessage].empty());
  // A "|" marks database rows such as "ADOINS|...", which are not file names.
  complete(SourceFile, directories[DirectoryKind::Source], !Holds(v[SourceFile], "|"));
  complete(CrossWalk, directories[DirectoryKind::CrossWalk], !v[CrossWalk].empty());
  complete(TargetFile, directories[DirectoryKind::Target],
           !v[TargetFile].empty() && v[TargetFile] != "AUTO" && !Holds(v[TargetFile], "|"));
  // The data links are completed even when empty; only the exact "@" is left alone.
  complete(SourceLink, directories[DirectoryKind::DataLink], v[SourceLink] != "@");
  complete(TargetLink, directories[DirectoryKind::DataLink], v[TargetLink] != "@");
  return completed;
}

std::string ScenarioLineText(std::string_view homeDir, const ScenarioLine& line) {
  return LineText(homeDir, line.arguments.data(), kScenarioArgumentCount);
}

std::string NewScenarioText(std::string_view homeDir, std::string_view scenarioFileName,
                            std::string_view partnerPath) {
  return ScenarioLineText(homeDir, Skeleton(scenarioFileName, partnerPath));
}

std::string NewPartnerScenarioText(std::string_view homeDir, std::string_view scenarioFileName,
                                   std::string_view partnerPath) {
  // A count of ten leaves out argument 11, so the line ends with the empty tenth argument, and the
  // reader still gives empty arguments 10 and 11.
  return LineText(homeDir, Skeleton(scenarioFileName, partnerPath).arguments.data(),
                  kScenarioArgumentCount - 1);
}

void WriteScenarioFile(const std::string& path, std::string_view homeDir,
                       const ScenarioLine& line) {
  std::string text;
  try {
    // The text is composed before the file is touched, so a refused value leaves the existing file
    // as it was; the error gains the path.
    text = ScenarioLineText(homeDir, line);
  } catch (const SettingsError& e) {
    throw SettingsError("Cannot write file " + path + ": " + e.what(), path);
  }
  WriteScenarioText(path, text);
}

void WriteScenarioText(const std::string& path, const std::string& text) {
  WriteSettingsFile(path, text);
}

}  // namespace runner
