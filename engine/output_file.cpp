/*
 * Writes one engine output file through a C stdio stream and turns every failure into an
 * EngineError naming the file's role and path. Create and Append both go through Open, which first
 * drops any stream the object still holds. Write refuses when nothing is open, and a failed write
 * closes the stream before raising.
 */
#include "engine/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/engine_error.h"

namespace norq {

namespace {

std::string Describe(std::string_view role, const std::string& path) {
  return std::string(role) + " \"" + path + "\"";
}

}  // namespace

void OutputFile::Open(const std::string& path, std::string_view role, const char* mode) {
  CloseQuietly();
  // Path and role are stored before the checks, so later messages name the file that failed to
  // open.
  path_ = path;
  role_ = role;
  if (path.empty()) throw EngineError("No file name given for the " + std::string(role));
  file_ = std::fopen(path.c_str(), mode);
  if (file_ == nullptr) {
    throw EngineError("Cannot open " + Describe(role, path) + ": " + std::strerror(errno));
  }
}

void OutputFile::Create(const std::string& path, std::string_view role) { Open(path, role, "wb"); }

void OutputFile::Append(const std::string& path, std::string_view role) { Open(path, role, "ab"); }

void OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr) {
    throw EngineError("Cannot write " + Describe(role_, path_) + ": the file is not open");
  }
  // One run writes each file from one thread: the stream needs no lock.
  if (!bytes.empty() && fwrite_unlocked(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    RaiseWriteError();
  }
}

void OutputFile::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

void OutputFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  // The error flag is read before fclose, because the stream cannot be asked once it is closed.
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) {
    throw EngineError("Cannot write " + Describe(role_, path_) + ": " + std::strerror(errno));
  }
}

void OutputFile::CloseQuietly() noexcept {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

void OutputFile::RaiseWriteError() {
  // errno is saved first, since the fclose in CloseQuietly may overwrite it.
  const int error = errno;
  CloseQuietly();
  throw EngineError("Cannot write " + Describe(role_, path_) + ": " + std::strerror(error));
}

}  // namespace norq
