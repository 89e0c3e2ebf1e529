// libFuzzer target: IniFile on arbitrary file bytes. Reads never fail, and reading many keys of
// a section in one go gives what reading each alone gives; a write changes only its entry
// (every other byte stays), reads back as written, leaves the other entries as they read before,
// and writing the same value again changes nothing.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string_view section;
  std::string_view key;      // UTF-8
  std::string_view key_gbk;  // as a GBK file stores it
};

constexpr Entry kEntries[] = {
    {"DMXControl", "通道1",
     "\xCD\xA8\xB5\xC0"
     "1"},
    {"Connect", "电脑串口", "\xB5\xE7\xC4\xD4\xB4\xAE\xBF\xDA"},
    {"S", "k", "k"},
    {"DMXConnect", "Break时间", "Break\xCA\xB1\xBC\xE4"},
};

// Keys read together: the entries' own, their neighbours in the channel keys, one in other
// letter case, one twice and one no file holds, so that the batch's lookups meet the single
// reads' case and order rules.
const std::vector<std::string> kBatchKeys = {
    "通道1", "通道2", "通道512", "电脑串口", "K", "k", "Break时间", "break时间", "通道1", "无此键",
};
constexpr std::string_view kBatchSections[] = {"DMXControl", "Connect", "S", "DMXConnect", "s"};

// In memory (/dev/shm) where there is one: every run writes and renames the file.
fs::path ScratchRoot() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

const fs::path& ScratchFile() {
  static const fs::path file = [] {
    std::string pattern = (ScratchRoot() / "fuzz-ini-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static const fs::path dir = pattern;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    });
    return dir / "Config.ini";
  }();
  return file;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

bool IsPartOf(std::string_view part, std::string_view whole) {
  return whole.find(part) != std::string_view::npos;
}

// The write may only have replaced a value within its line or inserted its own lines: what
// differs between the old and the new bytes, once their common start and end are set aside.
void CheckOnlyTheEntryChanged(std::string_view before, std::string_view after, const Entry& entry,
                              int value) {
  std::size_t prefix = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::string_view old_part = before.substr(prefix, before.size() - prefix - suffix);
  const std::string_view new_part = after.substr(prefix, after.size() - prefix - suffix);
  const std::string digits = std::to_string(value);
  const std::string section_header = "\r\n[" + std::string(entry.section) + "]\r\n";
  const std::string gbk_lines = section_header + std::string(entry.key_gbk) + "=" + digits + "\r\n";
  const std::string utf8_lines = section_header + std::string(entry.key) + "=" + digits + "\r\n";
  const bool replaced = old_part.find('\n') == std::string_view::npos && IsPartOf(new_part, digits);
  const bool inserted =
      old_part.empty() && (IsPartOf(new_part, gbk_lines) || IsPartOf(new_part, utf8_lines));
  Check(replaced || inserted, "bytes other than the entry changed");
}

// ReadIntegers of every batch section agrees with ReadInteger of each key, one by one.
void CheckBatchReads(const IniFile& ini) {
  for (const std::string_view section : kBatchSections) {
    const std::vector<int> together = ini.ReadIntegers(section, kBatchKeys, -12345);
    Check(together.size() == kBatchKeys.size(), "a batch read gave another number of values");
    for (std::size_t i = 0; i < kBatchKeys.size() && i < together.size(); ++i) {
      Check(together[i] == ini.ReadInteger(section, kBatchKeys[i], -12345),
            "a batch read differs from the single read");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& file = ScratchFile();
  const std::string before(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(before.data(), static_cast<std::streamsize>(before.size()));
    if (!out) return 0;
  }

  IniFile ini(file);
  int read_before[std::size(kEntries)];
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    read_before[i] = ini.ReadInteger(kEntries[i].section, kEntries[i].key, -12345);
  }
  CheckBatchReads(ini);

  // Which entry to write, and what: from the input, so that both vary.
  const std::size_t target = size == 0 ? 0 : data[0] % std::size(kEntries);
  const int value = static_cast<int>(static_cast<std::uint32_t>(size) * 2654435761u);
  const Entry& entry = kEntries[target];
  try {
    ini.WriteSettings({{entry.section, entry.key, value}});
  } catch (const IniWriteError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Check(false, "a write to a plain file failed");
  }

  const std::string after = ReadAll(file);
  CheckOnlyTheEntryChanged(before, after, entry, value);
  Check(ini.ReadInteger(entry.section, entry.key, -12345) == value, "the value did not read back");
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    if (i == target) continue;
    Check(ini.ReadInteger(kEntries[i].section, kEntries[i].key, -12345) == read_before[i],
          "another entry changed");
  }
  CheckBatchReads(ini);

  ini.WriteSettings({{entry.section, entry.key, value}});
  Check(ReadAll(file) == after, "writing the stored value again changed the file");
  return 0;
}
