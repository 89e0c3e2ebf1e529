// What only the Windows build has to get right: wide paths, the read-only attribute, and a
// replacement that really replaces (msvcrt's rename refuses to).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "scratch_dir.h"
#include "settings/ini_file.h"

namespace {

// A folder name outside every ANSI code page but one, as a Chinese user may well have.
const fs::path kChineseFolder = L"\u706F\u5149 \u03A9";

TEST(IniWindows, ReplacingLeavesOneFileUnderAWidePath) {
  ScratchDir dir;
  ASSERT_TRUE(fs::create_directory(dir.path() / kChineseFolder));
  const fs::path file = dir.path() / kChineseFolder / "Config.ini";
  IniFile ini(file);
  ini.WriteSettings({{"DMXControl", "通道1", 7}});
  ini.WriteSettings({{"DMXControl", "通道1", 8}});
  ini.WriteSettings({{"Connect", "电脑串口", 2}});
  EXPECT_EQ(ini.ReadInteger("DMXControl", "通道1", -1), 8);
  EXPECT_EQ(ReadBytes(file),
            "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
            "1=8\r\n[Connect]\r\n\xB5\xE7\xC4\xD4\xB4\xAE\xBF\xDA=2\r\n");
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / kChineseFolder)) {
    names.push_back(entry.path().filename().wstring());
  }
  EXPECT_EQ(names, std::vector<std::wstring>{L"Config.ini"});
}

TEST(IniWindows, ReadOnlyFileIsReadButNotReplaced) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, "[S]\r\nk=1\r\n");
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", 0), 1);
  EXPECT_THROW(ini.WriteSettings({{"S", "k", 2}}), IniWriteError);
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(file), "[S]\r\nk=1\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
}

TEST(IniWindows, FailureNamesTheWidePathInUtf8) {
  ScratchDir dir;
  const fs::path file = dir.path() / kChineseFolder / "Config.ini";  // no such folder
  const std::u8string expected = u8"Unable to write to " + fs::absolute(file).u8string();
  try {
    IniFile(file).WriteSettings({{"S", "k", 1}});
    FAIL() << "no failure";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(std::string(error.what()), std::string(expected.begin(), expected.end()));
  }
}

}  // namespace
