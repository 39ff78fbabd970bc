#include "runner/loading/passwords.h"

#include <algorithm>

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

void AddLinkPasswords(const std::optional<DataLink>& link, std::vector<std::string>& out) {
  if (!link) return;
  for (const LinkKey key : {LinkKey::Pop3Password, LinkKey::FtpPassword, LinkKey::HttpPassword,
                            LinkKey::SmtpPassword}) {
    out.push_back(link->Value(key));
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
  return odbc::MaskSecrets(text, Passwords(state));
}

}  // namespace runner
