#include "runner/loading/passwords.h"

#include <algorithm>
#include <optional>

#include "platform/odbc/connection_string.h"

namespace runner {

namespace {

void AddConnectionPasswords(std::string_view connectionString, std::vector<std::string>& out) {
  for (std::string& password : odbc::ConnectionPasswords(connectionString)) {
    out.push_back(std::move(password));
  }
}

// A database file field holds its connection between its first and second
// "|"; any piece of the field may be read as one without harm.
void AddFieldPasswords(std::string_view field, std::vector<std::string>& out) {
  if (field.find('|') == std::string_view::npos) return;
  std::size_t start = 0;
  while (start <= field.size()) {
    const std::size_t bar = std::min(field.find('|', start), field.size());
    AddConnectionPasswords(field.substr(start, bar - start), out);
    start = bar + 1;
  }
}

constexpr std::string_view kSchemeEnd = "://";

// The user part of the URL whose host part begins at start: its span, or
// nothing when the URL has none.
struct UserPart {
  std::size_t passwordStart;
  std::size_t passwordEnd;
};
std::optional<UserPart> UserPartAt(std::string_view text, std::size_t start) {
  const std::size_t hostEnd = std::min(text.find_first_of("/?# \t\r\n\"'", start), text.size());
  const std::size_t at = text.rfind('@', hostEnd);
  if (at == std::string_view::npos || at < start) return std::nullopt;
  const std::size_t colon = text.find(':', start);
  if (colon == std::string_view::npos || colon + 1 >= at) return std::nullopt;
  return UserPart{colon + 1, at};
}

void AddUrlPassword(std::string_view url, std::vector<std::string>& out) {
  const std::size_t scheme = url.find(kSchemeEnd);
  const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + kSchemeEnd.size();
  if (const std::optional<UserPart> user = UserPartAt(url, start)) {
    out.emplace_back(url.substr(user->passwordStart, user->passwordEnd - user->passwordStart));
  }
}

void AddLinkPasswords(const std::optional<DataLink>& link, std::vector<std::string>& out) {
  if (!link) return;
  for (const LinkKey key : {LinkKey::Pop3Password, LinkKey::FtpPassword, LinkKey::HttpPassword,
                            LinkKey::SmtpPassword}) {
    out.push_back(link->Value(key));
  }
  for (const LinkKey key :
       {LinkKey::HttpUrl, LinkKey::FtpHost, LinkKey::Pop3Host, LinkKey::SmtpHost}) {
    AddUrlPassword(link->Value(key), out);
  }
  AddConnectionPasswords(link->database.connectionString, out);
}

}  // namespace

std::vector<std::string> Passwords(const RunnerState& state) {
  std::vector<std::string> passwords;
  passwords.push_back(state.partner.Value(Key::NotifyPassword));
  AddConnectionPasswords(state.partner.Value(Key::ServerConnection), passwords);
  AddLinkPasswords(state.scenario.sourceLink, passwords);
  AddLinkPasswords(state.scenario.targetLink, passwords);
  AddFieldPasswords(state.scenario.FileEdit, passwords);
  AddFieldPasswords(state.scenario.DestFileEdit, passwords);
  std::erase_if(passwords, [](const std::string& p) { return p.empty(); });
  std::sort(passwords.begin(), passwords.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  passwords.erase(std::unique(passwords.begin(), passwords.end()), passwords.end());
  return passwords;
}

std::string MaskPasswords(const RunnerState& state, std::string_view text) {
  return MaskUrlPasswords(odbc::MaskSecrets(text, Passwords(state)));
}

std::string MaskUrlPasswords(std::string_view text) {
  constexpr std::string_view kMask = "***";
  std::string masked(text);
  for (std::size_t scheme = masked.find(kSchemeEnd); scheme != std::string::npos;
       scheme = masked.find(kSchemeEnd, scheme + kSchemeEnd.size())) {
    const std::optional<UserPart> user = UserPartAt(masked, scheme + kSchemeEnd.size());
    if (!user ||
        masked.compare(user->passwordStart, user->passwordEnd - user->passwordStart, kMask) == 0) {
      continue;
    }
    masked.replace(user->passwordStart, user->passwordEnd - user->passwordStart, kMask);
  }
  return masked;
}

}  // namespace runner
