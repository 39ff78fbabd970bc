// Shared pieces of the fuzzing harnesses: a private work directory per
// process, whole-file reading and writing, writers for definition and
// crosswalk files from compact row tables, and the one rule every harness
// applies to what the engine throws.
//
// What a run may end with: EngineError (everything that ends a translation
// on purpose), base::FileError and a plain std::runtime_error (both carry a
// message naming what failed). A std::logic_error (out_of_range from a
// substr, invalid_argument from a number conversion), a bad_alloc or any
// other exception is a fault the input found: the harness aborts so that
// libFuzzer records the input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/engine_error.h"
#include "platform/base/errors.h"

namespace fuzz {

// A directory of this process's own under $TMPDIR (or /tmp), removed at a
// normal exit. Harnesses never write anywhere else.
inline const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kalmora-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(WorkDir(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

inline std::string WorkPath(std::string_view name) { return (WorkDir() / name).string(); }

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// KALMORA_FUZZ_VERBOSE set: the harnesses tell what each input did, for a
// look at what a seed or a found input reaches (run the harness on the file).
inline bool Verbose() {
  static const bool verbose = std::getenv("KALMORA_FUZZ_VERBOSE") != nullptr;
  return verbose;
}

// Formula text (in crosswalks, definitions, the formula harness) is the
// analyst's, and some of it reaches outside the run on purpose: table and
// DB link names that climb out with "../", absolute targets of
// COPYSOURCEFILE, connection strings of EXECSQL, devices such as /dev/zero
// read as a table. Inputs that ask for that are not tried: a fuzzer must not
// write outside its directory, and a device without end is not a fault of
// the engine.
inline bool ReachesOutside(std::string_view text) {
  for (std::string_view word :
       {"../", "..\\", "/dev/", "\\dev\\", "EXECSQL", "COPYSOURCEFILE(/", "COPYSOURCEFILE(\\"}) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// True when the exception being handled is an Expected, which then ends the
// call as intended.
template <typename Expected>
bool HandlingA() {
  try {
    throw;
  } catch (const Expected& e) {
    if (Verbose()) std::fprintf(stderr, "failed: %s\n", e.what());
    return true;
  } catch (...) {
    return false;
  }
}

// Runs one call into the engine and sorts what it throws. The runner's and
// the service's harnesses name the error types their readers raise on
// purpose (runner::SettingsError, runner::TransportError) as Expected.
template <typename... Expected, typename Call>
void Guarded(Call&& call) {
  try {
    try {
      call();
    } catch (...) {
      if ((HandlingA<Expected>() || ...)) return;
      throw;
    }
  } catch (const norq::EngineError& e) {
    if (Verbose()) std::fprintf(stderr, "failed: %s\n", e.what());
  } catch (const base::FileError& e) {
    if (Verbose()) std::fprintf(stderr, "file error: %s\n", e.what());
  } catch (const std::logic_error& e) {
    std::fprintf(stderr, "unexpected %s: %s\n", typeid(e).name(), e.what());
    std::abort();
  } catch (const std::bad_alloc& e) {
    std::fprintf(stderr, "unexpected bad_alloc: %s\n", e.what());
    std::abort();
  } catch (const std::runtime_error& e) {
    if (typeid(e) != typeid(std::runtime_error)) {
      std::fprintf(stderr, "unexpected %s: %s\n", typeid(e).name(), e.what());
      std::abort();
    }
    if (Verbose()) std::fprintf(stderr, "failed: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected %s: %s\n", typeid(e).name(), e.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "unexpected exception of unknown type\n");
    std::abort();
  }
}

// Stops the run as a fault the input found: the harness's own check of what
// a reader gave failed.
[[noreturn]] inline void Fault(const std::string& what) {
  std::fprintf(stderr, "fault: %s\n", what.c_str());
  std::abort();
}

// One row of a definition or crosswalk file: its cells in column order.
using Cells = std::vector<std::string>;

// The text of a message definition file: the format lines, then 11
// "RECDIC+" lines per segment row and 11 "RECDATA+" lines per element row.
inline std::string DefinitionText(std::string_view formatWord, const std::vector<Cells>& segments,
                                  const std::vector<Cells>& elements) {
  std::string text = "FORMAT+FUZZ\r\nFORMAT1+\r\nFORMAT2+\r\nFORMAT3+\r\nFORMAT4+\r\nFORMAT5+\r\n";
  text += "FORMAT6+";
  text += formatWord;
  text += "\r\n";
  auto rows = [&text](const std::vector<Cells>& table, std::string_view tag) {
    for (const Cells& row : table) {
      for (size_t cell = 0; cell < 11; ++cell) {
        text += tag;
        if (cell < row.size()) text += row[cell];
        text += "\r\n";
      }
    }
  };
  rows(segments, "RECDIC+");
  rows(elements, "RECDATA+");
  return text;
}

// The text of a crosswalk file: the mode word and 8 "MAP+" lines per row.
inline std::string CrosswalkText(std::string_view mode, const std::vector<Cells>& rows) {
  std::string text = "FILTER+";
  text += mode;
  text += "\r\nFILTER1+fuzz\r\nFILTER2+source.for\r\nFILTER3+target.for\r\n";
  for (const Cells& row : rows) {
    for (size_t cell = 0; cell < 8; ++cell) {
      text += "MAP+";
      if (cell < row.size()) text += row[cell];
      text += "\r\n";
    }
  }
  return text;
}

}  // namespace fuzz
