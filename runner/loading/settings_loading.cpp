/*
 * Fills a RunnerState from the run's settings files in the order the driver calls the steps.
 * loadini resets the run directories from the configuration, and loadbatch reads the scenario and
 * anchors its names. loadtrans reads the partner file the scenario names, and the link loaders
 * read the files in DBedit and DestDbEdit. Each step relies on what earlier steps left in the
 * state, and savetrans writes one counter back.
 */
#include "runner/loading/settings_loading.h"

#include <stdexcept>

#include "platform/base/paths.h"
#include "runner/loading/partner_counters.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/scenario_file.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The values of the two lists that the partner and link files choose from.
constexpr std::string_view kAckOnSource = "Source";
constexpr std::string_view kAckOnTarget = "Target";
constexpr std::string_view kNoAuthentication = "None";
constexpr std::string_view kSimpleLogin = "Simple Login";

// "None" 0, "Simple Login" 1; any other text keeps the kind as it is.
int AuthenticationKind(std::string_view value, int kind) {
  if (value == kNoAuthentication) return 0;
  if (value == kSimpleLogin) return 1;
  return kind;
}

// The scenario's names after completion from the directory table: those
// that name a file and are still relative ("sub/x.for", a relative
// directory in the table) are anchored in HomeDir. Markers stay as written:
// an empty field, "@", "AUTO", a database field with "|" and the XML
// mapper's message.
void AnchorNames(ScenarioLine& line, std::string_view homeDir) {
  using enum ScenarioArgument;
  const auto anchor = [&](ScenarioArgument argument, bool isFileName) {
    std::string& value = line[argument];
    if (isFileName && !value.empty()) value = AtHome(homeDir, value);
  };
  anchor(BusinessPartner, true);
  anchor(SourceMessage, !Holds(line[SourceMessage], "XMLMAPPER"));
  anchor(TargetMessage, true);
  anchor(SourceFile, !Holds(line[SourceFile], "|"));
  anchor(CrossWalk, true);
  anchor(TargetFile, line[TargetFile] != "AUTO" && !Holds(line[TargetFile], "|"));
  anchor(SourceLink, line[SourceLink] != "@");
  anchor(TargetLink, line[TargetLink] != "@");
}

std::optional<DataLink>& LinkOf(ScenarioHolder& scenario, LinkSide side) {
  return side == LinkSide::Source ? scenario.sourceLink : scenario.targetLink;
}

// "@" or an empty path leaves the side without a link. Otherwise the slot first holds a fresh link
// so its parameter rows are emptied, and only a fully read link replaces it. A read that throws
// leaves that fresh link and, on the target side, SmtpAuthKind at 0.
void LoadLink(RunnerState& state, LinkSide side) {
  ScenarioHolder& scenario = state.scenario;
  const bool source = side == LinkSide::Source;
  const std::string& path = source ? scenario.DBedit : scenario.DestDbEdit;
  std::optional<DataLink>& slot = LinkOf(scenario, side);
  if (path.empty() || path == "@") {
    slot.reset();
    return;
  }
  slot.emplace(side, state.settingsStore);
  if (source) {
    paraminit_source(state);
  } else {
    paraminit_dest(state);
    state.SmtpAuthKind = 0;
  }

  DataLink link = ReadDataLinkFile(path, side, state.settingsStore);
  // A link of manual input only makes the runner neither receive nor send.
  link.SetFlag(source ? LinkKey::ManualReceive : LinkKey::ManualSend, false);
  const std::optional<int> timeOut = link.ConnectionTimeOut();
  if (!source) {
    state.SmtpAuthKind = AuthenticationKind(link.Value(LinkKey::SmtpAuthentication), 0);
  }
  slot = std::move(link);
  // Both connection values take the link's time-out; since the target is loaded after the source,
  // the target's value is the one kept.
  if (timeOut) scenario.linkConnection = odbc::ConnectionOptions{*timeOut, *timeOut};
}

}  // namespace

void loadini(RunnerState& state) {
  // Emptied before the read, so a configuration that cannot be read leaves no project code from an
  // earlier scenario.
  state.ProjectCode.clear();
  const std::string path = HomeConfigurationPath(state.HomeDir, state.ProdIni);
  const SettingsRecord configuration = ReadConfigurationFile(path, path);
  state.ProjectCode = configuration.projectCode.value_or("");
  state.ShowWelcome = configuration.Flag(Key::ShowWelcome);
  // A kind the configuration lacks is the home directory, not what an
  // earlier scenario's partner left.
  state.directories = Directories{};
  configuration.directories.ApplyTo(state.directories);
}

void loadbatch(RunnerState& state) {
  using enum ScenarioArgument;
  const std::string path = AtHome(state.HomeDir, state.BatchFile);
  ScenarioLine line =
      CompleteScenarioNames(ReadScenarioFile(path), state.directories, state.HomeDir);
  AnchorNames(line, state.HomeDir);

  ScenarioHolder& scenario = state.scenario;
  scenario.BatchEdit = path;
  scenario.Scenarioedit = line[BusinessPartner];
  scenario.FormatEdit = line[SourceMessage];
  scenario.destformatedit = line[TargetMessage];
  scenario.FileEdit = line[SourceFile];
  scenario.FIlterEdit = line[CrossWalk];
  scenario.DestFileEdit = line[TargetFile];
  scenario.DBedit = line[SourceLink];
  scenario.DestDbEdit = line[TargetLink];
  const std::string& next = line[NextScenario];
  // An empty NextScenario stays empty instead of becoming HomeDir itself.
  state.NextScenario = next.empty() ? std::string() : AtHome(state.HomeDir, next);
}

void loadtrans(RunnerState& state) {
  state.partnerFile = state.scenario.Scenarioedit;
  state.BusinessPartner = PartnerNameOf(state.partnerFile);
  // Reset before the read so a failing read leaves defaults; the partner's directory rows reach
  // the run directories only after a successful read.
  state.partner = SettingsRecord{};
  SettingsRecord partner = ReadPartnerFile(state.partnerFile, state.ProjectCode);

  partner.directories.ApplyTo(state.directories);
  // Default "S": "Source" gives "S", "Target" gives "D", any other text keeps "S".
  state.AckSide = "S";
  const std::string& ackSide = partner.Value(Key::AckSide);
  if (ackSide == kAckOnSource) state.AckSide = "S";
  if (ackSide == kAckOnTarget) state.AckSide = "D";
  state.NotifyAuthKind = AuthenticationKind(partner.Value(Key::NotifyAuthentication), 0);
  // The partner can only turn SaveMapping off; any other value keeps what the scenario set.
  if (!partner.Flag(Key::SaveMapping)) state.scenario.SaveMapping = false;
  state.partner = std::move(partner);
}

void paraminit_source(RunnerState& state) {
  if (state.scenario.sourceLink) state.scenario.sourceLink->database.parameterRows.clear();
}

void paraminit_dest(RunnerState& state) {
  if (state.scenario.targetLink) state.scenario.targetLink->database.parameterRows.clear();
}

void loadlink(RunnerState& state) { LoadLink(state, LinkSide::Source); }

void loadlink_dest(RunnerState& state) { LoadLink(state, LinkSide::Target); }

void savetrans(RunnerState& state, Key counter, base::Flush flush) {
  if (counter != Key::JobCounter && counter != Key::InterchangeCounter) {
    throw std::logic_error("savetrans stores the job or the interchange counter only");
  }
  // Copied from the holder first; the callback ignores the file's current record, so the counter
  // line becomes exactly this run's value.
  const std::string value = state.partner.Value(counter);
  UpdatePartnerCounter(
      state.partnerFile, counter, [&](const SettingsRecord&) { return value; }, state.ProjectCode,
      flush);
}

std::string PartnerNameOf(std::string_view path) {
  // Cut at the first ".ini" anywhere in the name: "acme.ini.bak" gives "acme", a name without
  // ".ini" stays whole.
  std::string name = base::FileNamePart(path);
  const std::size_t ini = name.find(".ini");
  if (ini != std::string::npos) name.erase(ini);
  return name;
}

}  // namespace runner
