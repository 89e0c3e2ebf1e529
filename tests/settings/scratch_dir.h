#pragma once
// GoogleTest helpers for the settings file: a fresh directory per test, whole-file bytes in and
// out, and bytes shown readably in failures.

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_directory.h"

namespace fs = std::filesystem;

class ScratchDir : public ScratchDirectory {
 public:
  ScratchDir() : ScratchDirectory("lumoset-settings") {}

  fs::path operator/(std::string_view name) const { return path() / name; }

  // Names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

#ifndef _WIN32
inline ino_t InodeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}
#endif

// What the write threw: its message, or "no error".
inline std::string WriteErrorOf(IniFile& ini, std::string_view section, std::string_view key,
                                int value) {
  try {
    ini.WriteSettings({{section, key, value}});
  } catch (const IniWriteError& e) {
    return e.what();
  }
  return "no error";
}

// Shows bytes as C string escapes, so that a failed comparison shows CR, LF and GBK bytes.
inline std::string Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}
