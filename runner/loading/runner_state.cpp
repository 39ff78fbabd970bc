#include "runner/loading/runner_state.h"

#include "platform/base/paths.h"
#include "platform/base/regional.h"

namespace runner {

Clock LocalClock() {
  return [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
  };
}

RunnerState::RunnerState(std::string ProdName, std::string BatchFile, std::string ProdIni,
                         std::string HomeDir, Clock clock)
    : ProdName(std::move(ProdName)),
      BatchFile(std::move(BatchFile)),
      ProdIni(std::move(ProdIni)),
      HomeDir(std::move(HomeDir)),
      clock(std::move(clock)) {}

void RunnerState::StartScenario() {
  scenario = ScenarioHolder{};
  partner = SettingsRecord{};
  partnerFile.clear();
  BusinessPartner.clear();
  AckSide = "S";
  NotifyAuthKind = 0;
  SmtpAuthKind = 0;
}

void RunnerState::Release() noexcept {
  job.errorLog.Close();
  job.jobLock.Release();
  runDatabase.reset();
}

std::string RunnerState::NowText() const {
  const std::tm now = clock();
  const base::RegionalSettings& regional = base::Regional();
  return base::FormatDateTime(regional.shortDateFormat, now) + " " +
         base::FormatDateTime(regional.longTimeFormat, now);
}

std::string AtHome(std::string_view homeDir, std::string_view name) {
  if (name.empty()) return base::NormalizePath(homeDir);
  if (name.front() == '/' || name.front() == '\\') return base::NormalizePath(name);
  return base::JoinPath(homeDir, name, homeDir);
}

}  // namespace runner
