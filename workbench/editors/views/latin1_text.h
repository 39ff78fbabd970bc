// Definition files are 8-bit: each byte is shown as its Latin-1 character
// and a typed character goes back as the same byte.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace editors {

inline QString Latin1Text(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Nothing when the text holds a character that has no Latin-1 byte.
inline std::optional<std::string> Latin1Bytes(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return std::nullopt;
  }
  return text.toLatin1().toStdString();
}

inline std::string NotLatin1Message(const QString& text) {
  return "\"" + text.toStdString() +
         "\" holds a character that a definition file cannot store (only Latin-1 characters can "
         "be typed); the cell keeps its text";
}

}  // namespace editors
