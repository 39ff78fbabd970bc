/*
 * Reads connection strings into key/value items that remember where each value lies in the text,
 * and uses that one parser for three jobs: masking password values, collecting them for masking
 * elsewhere, and rewriting a provider-form string as ODBC items. Because the spans are kept,
 * masking can put "***" over exactly one value's bytes and copy everything else unchanged.
 * Translation is driven by a table in which each known provider keyword is kept under a new name,
 * dropped, checked as the provider, or expanded from its Extended Properties. Every item written
 * passes through OdbcItem, and every error message is built from the masked string.
 */
#include "platform/odbc/connection_string.h"

#include <algorithm>
#include <array>

#include "platform/base/text.h"
#include "platform/odbc/db_error.h"

namespace odbc {
namespace {

// One "key=value" item as found in the text.
struct Item {
  std::string key;    // without surrounding blanks
  std::string value;  // without its quotes or braces, doubled closers undone
  // Offset where the item's text starts, after separating blanks and semicolons; masking cuts the
  // unread tail of a failing item from here.
  size_t keyBegin = 0;
  size_t valueBegin = 0;  // raw span of the value, quotes included
  // For a bare value this is valueBegin plus the trimmed length, so trailing blanks stay outside
  // the span; for a quoted value it is just past the closer; after stray text it is the end of the
  // text.
  size_t valueEnd = 0;
  char opener = 0;  // '"', '\'', '{' or 0 for a bare value
  // False for a keyword with no "=": masking passes such an item over and translation refuses it.
  bool hasEquals = false;
};

struct Parsed {
  // When problem is set, the last entry is the item that failed, and its value runs to where
  // reading stopped.
  std::vector<Item> items;
  std::string problem;  // empty when the whole text was read
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

using base::ToLowerAscii;
using base::TrimSpacesAndTabs;

// Reads the items of a connection string. The provider form quotes values
// with '"' or '\'' and writes a "=" inside a keyword as "=="; both forms
// take a value in braces. Reading stops at the first malformed item, which
// is kept with everything after it as its value.
Parsed Parse(std::string_view text, bool providerForm) {
  Parsed parsed;
  const size_t n = text.size();
  size_t pos = 0;
  while (true) {
    while (pos < n && (IsBlank(text[pos]) || text[pos] == ';')) ++pos;
    if (pos >= n) break;
    Item item;
    item.keyBegin = pos;
    std::string key;
    while (pos < n && text[pos] != ';') {
      if (text[pos] == '=') {
        // In provider form "a==b=c" gives the key "a=b" and the value "c"; in the other form the
        // first "=" ends the key.
        if (providerForm && pos + 1 < n && text[pos + 1] == '=') {
          key += '=';
          pos += 2;
          continue;
        }
        break;
      }
      key += text[pos++];
    }
    item.key = std::string(TrimSpacesAndTabs(key));
    // No "=" before the next ";" or the end: the item is a bare keyword with an empty span at pos.
    if (pos >= n || text[pos] == ';') {
      item.valueBegin = item.valueEnd = pos;
      parsed.items.push_back(std::move(item));
      continue;
    }
    item.hasEquals = true;
    ++pos;
    while (pos < n && IsBlank(text[pos])) ++pos;
    item.valueBegin = pos;
    const char first = pos < n ? text[pos] : '\0';
    // Braces quote a value in both forms, quotes only in the provider form; in the other form a
    // value that starts with a quote is bare and keeps its quote.
    if (first == '{' || (providerForm && (first == '"' || first == '\''))) {
      const char closer = first == '{' ? '}' : first;
      item.opener = first;
      ++pos;
      bool closed = false;
      while (pos < n) {
        if (text[pos] == closer) {
          // A doubled closer stands for one closer in the value: "{a}}b}" reads as "a}b".
          if (pos + 1 < n && text[pos + 1] == closer) {
            item.value += closer;
            pos += 2;
            continue;
          }
          ++pos;
          closed = true;
          break;
        }
        item.value += text[pos++];
      }
      item.valueEnd = pos;
      // An unclosed value holds everything after its opener up to the end, and reading stops.
      if (!closed) {
        parsed.problem =
            first == '{' ? "a brace that is never closed" : "a quote that is never closed";
        parsed.items.push_back(std::move(item));
        break;
      }
      while (pos < n && IsBlank(text[pos])) ++pos;
      // After the closer only blanks may come before ";". For "Pwd='x'y" the span is stretched to
      // the end, so masking hides the stray text as well.
      if (pos < n && text[pos] != ';') {
        parsed.problem = "text after the closing quote or brace of a value";
        item.valueEnd = n;
        parsed.items.push_back(std::move(item));
        break;
      }
    } else {
      while (pos < n && text[pos] != ';') ++pos;
      item.value =
          std::string(TrimSpacesAndTabs(text.substr(item.valueBegin, pos - item.valueBegin)));
      item.valueEnd = item.valueBegin + item.value.size();
    }
    parsed.items.push_back(std::move(item));
  }
  return parsed;
}

bool IsPasswordKey(std::string_view key) {
  const std::string lower = ToLowerAscii(key);
  // "pwd" must be the whole key, while "password" may sit anywhere in it, so "Old Password" also
  // counts.
  return lower == "pwd" || lower.find("password") != std::string::npos;
}

bool IsExtendedProperties(std::string_view key) {
  return base::EqualsNoCase(key, "extended properties");
}

// The inverse of Parse's doubling: Quote("a}b", '{') gives "{a}}b}". With opener 0 the value is
// returned bare.
std::string Quote(std::string_view value, char opener) {
  if (opener == 0) return std::string(value);
  const char closer = opener == '{' ? '}' : opener;
  std::string quoted(1, opener);
  for (char c : value) {
    quoted += c;
    if (c == closer) quoted += c;
  }
  quoted += closer;
  return quoted;
}

// Masks text that could not be read to its end: everything from the first
// password keyword after the failing item's start is replaced.
std::string MaskUnreadTail(std::string_view text, size_t from) {
  const std::string lower = ToLowerAscii(text);
  size_t hit = std::string::npos;
  size_t length = 0;
  // Both words are searched for and the earlier hit wins; a word that is not found returns npos,
  // which never beats hit.
  for (std::string_view word : {std::string_view("pwd"), std::string_view("password")}) {
    const size_t at = lower.find(word, from);
    if (at < hit) {
      hit = at;
      length = word.size();
    }
  }
  if (hit == std::string::npos) return std::string(text);
  // A "=" that follows the keyword, after any blanks, is kept visible: "x={a;pwd = s" becomes
  // "x={a;pwd =***".
  size_t end = hit + length;
  while (end < text.size() && IsBlank(text[end])) ++end;
  if (end < text.size() && text[end] == '=') ++end;
  return std::string(text.substr(0, end)) + "***";
}

void CollectPasswords(std::string_view text, std::vector<std::string>& passwords) {
  // Extended Properties values are searched recursively; empty passwords are left out.
  for (const Item& item : Parse(text, true).items) {
    if (!item.hasEquals) continue;
    if (IsPasswordKey(item.key)) {
      if (!item.value.empty()) passwords.push_back(item.value);
    } else if (IsExtendedProperties(item.key)) {
      CollectPasswords(item.value, passwords);
    }
  }
}

enum class Rewrite { Keep, Drop, Provider, Extended };

struct KeyRule {
  std::string_view providerKey;  // lower case
  Rewrite rewrite;
  std::string_view odbcKey;
};

constexpr std::array<KeyRule, 14> kProviderKeys = {{
    {"provider", Rewrite::Provider, ""},
    {"data source", Rewrite::Keep, "DSN"},
    {"user id", Rewrite::Keep, "UID"},
    {"password", Rewrite::Keep, "PWD"},
    {"initial catalog", Rewrite::Keep, "DATABASE"},
    {"extended properties", Rewrite::Extended, ""},
    {"persist security info", Rewrite::Drop, ""},
    {"mode", Rewrite::Drop, ""},
    {"prompt", Rewrite::Drop, ""},
    {"connect timeout", Rewrite::Drop, ""},
    {"location", Rewrite::Drop, ""},
    {"locale identifier", Rewrite::Drop, ""},
    {"ole db services", Rewrite::Drop, ""},
    {"window handle", Rewrite::Drop, ""},
}};

// The key must match a table entry exactly once lower-cased, so "Data  Source" with two blanks is
// not found and is kept as written.
const KeyRule* FindRule(std::string_view key) {
  const std::string lower = ToLowerAscii(key);
  for (const KeyRule& rule : kProviderKeys) {
    if (rule.providerKey == lower) return &rule;
  }
  return nullptr;
}

// Keys that only the provider form uses; one of them marks a string as
// written in that form.
bool IsProviderOnlyKey(std::string_view key) {
  // Mode, Prompt and Location are dropped once a string is in provider form, but on their own they
  // do not put it in that form.
  const KeyRule* rule = FindRule(key);
  return rule != nullptr && rule->providerKey != "mode" && rule->providerKey != "prompt" &&
         rule->providerKey != "location";
}

bool ProviderIsOdbc(std::string_view provider) {
  const std::string lower = ToLowerAscii(TrimSpacesAndTabs(provider));
  if (!base::StartsWith(lower, "msdasql")) return false;
  // Skips the seven-byte prefix checked above. What follows must be empty, or a "." followed by at
  // least one digit with nothing but digits after it: ".1" passes, while "." and ".x" do not.
  std::string_view version = std::string_view(lower).substr(7);
  if (version.empty()) return true;
  if (version.front() != '.' || version.size() == 1) return false;
  return std::all_of(version.begin() + 1, version.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::string OdbcItem(const std::string& key, const std::string& value,
                     std::string_view connectionString) {
  // An empty key, or one holding ";", "=", "{" or "}", cannot be written as an ODBC keyword and is
  // refused; the message shows only the masked string.
  if (key.empty() || key.find_first_of(";={}") != std::string::npos) {
    throw DbError("Connection string item \"" + key +
                  "\" cannot be passed to ODBC: " + MaskConnectionString(connectionString));
  }
  // Braces keep ";" from ending the value and keep the blanks at its ends: "a;b" becomes "{a;b}".
  const bool braces = value.find_first_of(";{}") != std::string::npos ||
                      (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
  return key + "=" + (braces ? Quote(value, '{') : value);
}

}  // namespace

std::string MaskConnectionString(std::string_view connectionString) {
  const Parsed parsed = Parse(connectionString, true);
  std::string masked;
  size_t copied = 0;
  // copied marks how far the original text has been copied. Each password value is replaced by
  // "***", an Extended Properties value is masked recursively and wrapped again in its own quotes,
  // and everything else is copied verbatim.
  for (const Item& item : parsed.items) {
    if (!item.hasEquals) continue;
    std::string replacement;
    if (IsPasswordKey(item.key)) {
      replacement = "***";
    } else if (IsExtendedProperties(item.key)) {
      replacement = Quote(MaskConnectionString(item.value), item.opener);
    } else {
      continue;
    }
    masked.append(connectionString.substr(copied, item.valueBegin - copied));
    masked += replacement;
    copied = item.valueEnd;
  }
  // When the failing item is itself a password or Extended Properties item, its span already
  // reaches the end and was masked above. Any other failing item's value may have swallowed later
  // password items, so its whole tail is masked as plain text.
  if (!parsed.problem.empty()) {
    // The failing item's value swallowed the rest; look into it as text.
    const Item& failing = parsed.items.back();
    if (!IsPasswordKey(failing.key) && !IsExtendedProperties(failing.key)) {
      masked.append(connectionString.substr(copied, failing.keyBegin - copied));
      return masked + MaskUnreadTail(connectionString.substr(failing.keyBegin), 0);
    }
  }
  masked.append(connectionString.substr(copied));
  return masked;
}

std::vector<std::string> ConnectionPasswords(std::string_view connectionString) {
  std::vector<std::string> passwords;
  CollectPasswords(connectionString, passwords);
  return passwords;
}

namespace {

// A byte that may be part of a word: a masked value ends where a word
// would go on.
bool IsWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || byte >= 0x80;
}

}  // namespace

std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  constexpr std::string_view kMask = "***";
  std::string masked(text);
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    // Each secret is replaced in the text already masked by the secrets before it. After a
    // replacement the search resumes past "***"; after a partial match it moves on by one byte.
    for (size_t at = masked.find(secret); at != std::string::npos;) {
      const size_t end = at + secret.size();
      // A password "p" is whole in "user:p@host" but not in "response", where letters touch it on
      // both sides.
      const bool whole = (at == 0 || !IsWordByte(masked[at - 1])) &&
                         (end == masked.size() || !IsWordByte(masked[end]));
      if (!whole) {
        at = masked.find(secret, at + 1);
        continue;
      }
      masked.replace(at, secret.size(), kMask);
      at = masked.find(secret, at + kMask.size());
    }
  }
  return masked;
}

std::string ToOdbcConnectionString(std::string_view connectionString) {
  const Parsed parsed = Parse(connectionString, true);
  // The string is parsed with provider quoting before its form is known. A string with no
  // provider-only key is returned untouched, even when it could not be read to its end.
  const bool providerForm =
      std::any_of(parsed.items.begin(), parsed.items.end(),
                  [](const Item& item) { return IsProviderOnlyKey(item.key); });
  if (!providerForm) return std::string(connectionString);
  const auto fail = [&](const std::string& what) {
    throw DbError("Connection string holds " + what + ": " +
                  MaskConnectionString(connectionString));
  };
  if (!parsed.problem.empty()) fail(parsed.problem);

  std::string odbc;
  const auto append = [&](const std::string& key, const std::string& value) {
    // Items are joined by ";" with none at the start or end.
    if (!odbc.empty()) odbc += ';';
    odbc += OdbcItem(key, value, connectionString);
  };
  for (const Item& item : parsed.items) {
    if (!item.hasEquals) fail("an item without \"=\" (\"" + item.key + "\")");
    const KeyRule* rule = FindRule(item.key);
    // Unknown keys are written under the key as written, with the value unquoted and then braced
    // again by OdbcItem if it needs it.
    if (rule == nullptr) {
      append(item.key, item.value);
      continue;
    }
    switch (rule->rewrite) {
      case Rewrite::Drop:
        break;
      case Rewrite::Provider:
        // The provider is only checked; no item is written for it.
        if (!ProviderIsOdbc(item.value)) {
          throw DbError("Provider \"" + item.value +
                        "\" is not supported; use the ODBC provider MSDASQL: " +
                        MaskConnectionString(connectionString));
        }
        break;
      case Rewrite::Keep:
        append(std::string(rule->odbcKey), item.value);
        break;
      case Rewrite::Extended: {
        // The content is read with ODBC quoting (braces only, with no "==" escape), and its items
        // are written at this position without going through the table. Extended
        // Properties="DSN=a;X={b;c}" yields "DSN=a;X={b;c}".
        const Parsed inner = Parse(item.value, false);
        if (!inner.problem.empty()) fail(inner.problem + " in its Extended Properties");
        for (const Item& innerItem : inner.items) {
          if (!innerItem.hasEquals) {
            fail("an item without \"=\" (\"" + innerItem.key + "\") in its Extended Properties");
          }
          append(innerItem.key, innerItem.value);
        }
        break;
      }
    }
  }
  return odbc;
}

}  // namespace odbc
