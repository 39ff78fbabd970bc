/*
 * Builds automatic target names and rewrites a source or target file in place, either stripping
 * its line breaks or wrapping it in the length envelope. Both rewrites first call MakeBackup and
 * stop when it returns nothing. The new content then replaces the file through Rewrite, which
 * records the file's directory in state.unflushed for the job's later flush.
 */
#include "runner/targets/target_files.h"

#include <cstdint>
#include <cstdio>

#include "platform/base/errors.h"
#include "platform/base/file_move.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "runner/logs/run_logs.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

constexpr std::string_view kSourceFileName = "@SFNAME";
constexpr std::size_t kWrapWidth = 80;
constexpr char kEnvelopeStart[] = {0x00, 0x01, 0x01, 0x00};
constexpr char kEnvelopeEnd[] = {0x00, 0x00, 0x00, 0x00};
constexpr std::string_view kBackupFailed = "BACKUP NOT MADE, FILE LEFT AS IT WAS: ";

// Two digits of each value, as in "240305".
std::string TwoDigits(int a, int b, int c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", a % 100, b % 100, c % 100);
  return text;
}

// Replaces the file's content, keeping its mode and group. A source or
// target handed in as a symbolic link is replaced as the link's own entry:
// the file it names may be anything (a partner file) and is never written.
// The old content stays on disk under its backup; the new one is flushed
// with the job's other rewrites (FlushDeferredWrites).
void Rewrite(RunnerState& state, const std::string& file, const std::string& content) {
  // Flush::Later skips the sync here; the directory recorded below is what lets the job's later
  // flush cover this file.
  base::WriteFileAtomic(file, content, 0644, base::Rewrite::KeepModeAndGroup,
                        base::Links::ReplaceLink, base::Flush::Later);
  state.unflushed.insert(base::DirectoryPart(file));
}

}  // namespace

std::string AutoFileName(const RunnerState& state) {
  const SettingsRecord& partner = state.partner;
  // When the target field has no directory part, the table's target directory, resolved against
  // HomeDir, is used instead.
  std::string name = base::NormalizePath(base::DirectoryPart(state.scenario.DestFileEdit));
  if (name.empty()) {
    name = base::JoinPath(AtHome(state.HomeDir, state.directories[DirectoryKind::Target]), "");
  }

  const std::string& text1 = partner.Value(Key::AutoText1);
  // For "@SFNAME" the source name is cut at its first ".": "orders.2024.txt" gives "orders", and a
  // name without any "." is kept whole.
  if (text1 == kSourceFileName) {
    const std::string sourceName = base::FileNamePart(state.scenario.FileEdit);
    name += sourceName.substr(0, sourceName.find('.'));
  } else {
    name += text1;
  }
  // One clock reading serves both date and time, so the two parts cannot straddle a second
  // boundary.
  const std::tm now = state.clock();
  if (partner.Flag(Key::AutoDate))
    name += TwoDigits(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  if (partner.Flag(Key::AutoTime)) name += TwoDigits(now.tm_hour, now.tm_min, now.tm_sec);
  name += partner.Value(Key::AutoText2);
  // The job number passes through ReadInteger, so "0042" is written as "42" and a non-number
  // raises SettingsError with no path.
  if (partner.Flag(Key::AutoNumber)) name += std::to_string(ReadInteger(state.job.jobNumber, ""));
  if (const std::string& extension = partner.Value(Key::AutoExtension); !extension.empty()) {
    name += "." + extension;
  }
  return name;
}

void autofilename(RunnerState& state) { state.scenario.DestFileEdit = AutoFileName(state); }

std::string WithoutLineBreaks(std::string_view bytes, bool wrap80) {
  std::string cleaned;
  // Reserves room for the CR LF pairs that wrapping adds, two bytes per full 80.
  cleaned.reserve(bytes.size() + (wrap80 ? bytes.size() / kWrapWidth * 2 : 0));
  std::size_t written = 0;
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') continue;
    cleaned += c;
    // written counts only kept bytes, so removed CR and LF do not shift the wrap points: 160 kept
    // bytes give two lines each ending in CR LF, while 170 leave the last 10 bytes without one.
    if (wrap80 && ++written % kWrapWidth == 0) cleaned += "\r\n";
  }
  return cleaned;
}

void cleancrlf(RunnerState& state) {
  const SettingsRecord& partner = state.partner;
  // Side flag 0 means the source file; any other value is treated as the target.
  const bool source = state.translation.sideFlag == 0;
  if (!partner.Flag(source ? Key::CleanSourceCrLf : Key::CleanTargetCrLf)) return;
  const std::string file =
      base::NormalizePath(source ? state.scenario.FileEdit : state.scenario.DestFileEdit);
  // No backup means no rewrite; MakeBackup has already logged the cause.
  if (!MakeBackup(state, file, source ? DirectoryKind::Source : DirectoryKind::Target)) return;
  Rewrite(state, file, WithoutLineBreaks(base::ReadWholeFile(file), partner.Flag(Key::Wrap80)));
}

std::string RnmEnvelope(std::string_view content) {
  // The length field has only 32 bits, so larger content is refused before the cast.
  if (content.size() > UINT32_MAX) {
    throw std::length_error("A file of more than 4 GiB does not fit the length envelope");
  }
  const auto length = static_cast<uint32_t>(content.size());
  std::string envelope(kEnvelopeStart, sizeof kEnvelopeStart);
  // Appends the length most significant byte first: 300 bytes, 0x0000012C, become 00 00 01 2C.
  for (const int shift : {24, 16, 8, 0}) envelope += static_cast<char>((length >> shift) & 0xFF);
  envelope.append(content);
  envelope.append(kEnvelopeEnd, sizeof kEnvelopeEnd);
  return envelope;
}

void writernm(RunnerState& state) {
  const std::string file = base::NormalizePath(state.scenario.DestFileEdit);
  if (!MakeBackup(state, file, DirectoryKind::Target)) return;
  Rewrite(state, file, RnmEnvelope(base::ReadWholeFile(file)));
}

std::string BackupStamp(const RunnerState& state) {
  std::string stamp = state.NowText();
  // Replaces "/", ":" and blanks so that the stamp can form part of a single file name.
  for (char& c : stamp) {
    if (c == '/' || c == ':' || c == ' ') c = '_';
  }
  return stamp;
}

std::optional<std::string> MakeBackup(RunnerState& state, const std::string& file,
                                      DirectoryKind kind) {
  const std::string directory = AtHome(state.HomeDir, state.directories[kind]);
  const std::string stamp = BackupStamp(state);
  const std::string name = base::FileNamePart(file);
  try {
    // Tries "<stamp>_<name>", then "<stamp>_2_<name>", "<stamp>_3_<name>" and so on, until
    // KeepAsNewFile reports that the backup was made under a free name.
    for (int number = 1;; ++number) {
      const std::string backup = base::JoinPath(
          directory,
          number == 1 ? stamp + "_" + name : stamp + "_" + std::to_string(number) + "_" + name);
      // The file is then replaced by a rename, so a second link keeps its
      // content as it was without a byte copied.
      if (base::KeepAsNewFile(file, backup)) return backup;
    }
  } catch (const base::FileError& e) {
    // Any FileError ends the search; the cause goes to the error log and the caller gets nothing,
    // so it leaves the file untouched.
    WriteErrorLogLine(state, std::string(kBackupFailed) + e.what());
  }
  return std::nullopt;
}

}  // namespace runner
