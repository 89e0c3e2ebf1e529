// Files nobody meant as settings: random bytes, NUL bytes, one endless line, many lines.
// Reads give defaults (or the one entry planted in them), writes change only their entry, and
// memory stays linear in the file's size.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <random>
#include <string>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "tests/support/child_process.h"

namespace {

std::string RandomBytes(std::size_t size, unsigned seed, std::string_view excluded = "") {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    const char c = static_cast<char>(byte(generator));
    if (excluded.find(c) == std::string_view::npos) bytes += c;
  }
  return bytes;
}

// The file after a write that added `added` (and maybe a line break before it) somewhere:
// taking the addition out must give back the old bytes exactly.
void ExpectOnlyAdded(const std::string& before, const std::string& after, std::string_view added) {
  const std::size_t at = after.find(added);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(after.find(added, at + 1), std::string::npos);
  std::string rest = after.substr(0, at) + after.substr(at + added.size());
  if (rest != before) {
    // A last line without LF gets one before the addition.
    ASSERT_GE(at, 2u);
    EXPECT_TRUE(after.compare(at - 2, 2, "\r\n") == 0 || after.compare(at - 1, 1, "\n") == 0);
    const std::size_t break_length = after.compare(at - 2, 2, "\r\n") == 0 ? 2 : 1;
    rest = after.substr(0, at - break_length) + after.substr(at + added.size());
    EXPECT_TRUE(rest == before) << "bytes other than the new entry changed";
  }
}

TEST(IniHostile, RandomBinaryFile) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::string before = RandomBytes(1 << 20, seed);
    WriteBytes(file, before);
    IniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("DMXControl", "通道1", 255), 255);
    EXPECT_EQ(ini.ReadInteger("Connect", "波特率", 4), 4);
    ini.WriteSettings({{"Lumoset", "k", 1}});
    ExpectOnlyAdded(before, ReadBytes(file), "[Lumoset]\r\nk=1\r\n");
    EXPECT_EQ(ini.ReadInteger("Lumoset", "k", -1), 1);
  }
}

TEST(IniHostile, EntryPlantedInRandomBytes) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  // No LF and no "[" in the noise, so it is one long line that is no header.
  const std::string noise_before = RandomBytes(1 << 20, 7, "\n[");
  const std::string noise_after = RandomBytes(1 << 20, 8, "\n[");
  const std::string before = noise_before +
                             "\n[DMXControl]\n\xCD\xA8\xB5\xC0"
                             "1=5\n" +
                             noise_after;
  WriteBytes(file, before);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("DMXControl", "通道1", 255), 5);
  ini.WriteSettings({{"DMXControl", "通道1", 6}});
  std::string expected = before;
  expected[noise_before.size() + 20] = '6';
  EXPECT_TRUE(ReadBytes(file) == expected);
}

TEST(IniHostile, NulBytes) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  const std::string before(1 << 20, '\0');
  WriteBytes(file, before);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", 3), 3);
  ini.WriteSettings({{"S", "k", 1}});
  EXPECT_TRUE(ReadBytes(file) == before + "\r\n[S]\r\nk=1\r\n");
  EXPECT_EQ(ini.ReadInteger("S", "k", 3), 1);
}

TEST(IniHostile, NulBytesInsideLines) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  const std::string before("[S]\0\r\nk\0=1\r\nj=1\0\r\nm=2\r\n", 24);
  WriteBytes(file, before);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", -1), -1);  // the key is "k\0"
  EXPECT_EQ(ini.ReadInteger("S", "j", -1), -1);  // the value is "1\0"
  EXPECT_EQ(ini.ReadInteger("S", "m", -1), 2);   // "[S]\0" is a header of S
  ini.WriteSettings({{"S", "m", 3}});
  EXPECT_TRUE(ReadBytes(file) == std::string("[S]\0\r\nk\0=1\r\nj=1\0\r\nm=3\r\n", 24));
}

TEST(IniHostile, SingleLongLine) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  const std::string before = "[S]\r\nk=" + std::string(16 << 20, '1');
  WriteBytes(file, before);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", -1), -1);  // 2047 ones: far beyond 32 bits
  EXPECT_EQ(ini.ReadInteger("S", "other", -1), -1);
  ini.WriteSettings({{"S", "other", 2}});
  EXPECT_TRUE(ReadBytes(file) == before + "\r\nother=2\r\n");
  ini.WriteSettings({{"S", "k", 1}});
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=1\r\nother=2\r\n");
}

TEST(IniHostile, LongLinesOfBrackets) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  const std::string before = std::string(1 << 20, '[') + "\n" + std::string(1 << 20, ']') + "\n[" +
                             std::string(1 << 20, '\x81') + "]\n";
  WriteBytes(file, before);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", -1), -1);
  ini.WriteSettings({{"S", "k", 1}});
  EXPECT_TRUE(ReadBytes(file) == before + "[S]\r\nk=1\r\n");
}

TEST(IniHostile, ManyLines) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  std::string before = "[S]\r\n";
  for (int i = 0; i < 200000; ++i) before += "x" + std::to_string(i) + "=1\r\n";
  before += "k=7\r\n";
  WriteBytes(file, before);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", -1), 7);
  EXPECT_EQ(ini.ReadInteger("S", "x199999", -1), 1);
  ini.WriteSettings({{"S", "new", 1}});
  EXPECT_TRUE(ReadBytes(file) == before + "new=1\r\n");
}

TEST(IniHostile, MemoryLinearInFileSize) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  constexpr std::size_t kSize = 64 << 20;
  {
    std::string bytes = "[S]\r\n" + std::string(kSize, 'x');
    WriteBytes(file, bytes);
  }
  const ChildResult result = RunInChild([&]() -> std::string {
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    IniFile ini(file);
    for (int i = 0; i < 3; ++i) {
      if (ini.ReadInteger("S", "k", -1) != -1) return "wrong value";
    }
    ini.WriteSettings({{"S", "k", 1}});
    if (ini.ReadInteger("S", "k", -1) != 1) return "wrong value after write";
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    return std::to_string((after.ru_maxrss - before.ru_maxrss) / 1024);  // MiB
  });
  ASSERT_TRUE(result.exited);
  // The old and the new content side by side, and some slack: not a copy per line.
  EXPECT_LT(std::stol(result.output), 4 * 64 + 32) << result.output << " MiB";
}

}  // namespace
