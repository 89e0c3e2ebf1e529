// The [Remote] section of Config.ini and the access key.
#include "remote/remote_settings.h"

#include <gtest/gtest.h>

#include <set>

#include "remote/access_key.h"
#include "settings/ini_file.h"
#include "tests/support/scratch_directory.h"

namespace {

TEST(RemoteSettingsTest, AFileWithoutTheSectionReadsAsOffAndTheSectionReadsBack) {
  ScratchDirectory folder;
  const auto path = folder.path() / "Config.ini";
  IniFile file(path);
  file.WriteSettings({{"DMXConnect", "控制栏页面", 3}});
  EXPECT_EQ(ReadRemoteSettings(file), RemoteSettings{});

  const RemoteSettings chosen{true, true, 9000, MakeAccessKey()};
  WriteRemoteSettings(file, chosen);
  EXPECT_EQ(ReadRemoteSettings(IniFile(path)), chosen);
  EXPECT_EQ(file.ReadInteger("DMXConnect", "控制栏页面", 0), 3);
}

TEST(RemoteSettingsTest, ValuesEditedOutOfRangeReadAsTheDefaults) {
  ScratchDirectory folder;
  const auto path = folder.path() / "Config.ini";
  {
    IniFile file(path);
    file.WriteSettings({{remote_keys::kRemote, remote_keys::kEnabled, 2},
                        {remote_keys::kRemote, remote_keys::kPort, 70000},
                        {remote_keys::kRemote, remote_keys::kAccessKey, std::string("short")}});
  }
  const RemoteSettings read = ReadRemoteSettings(IniFile(path));
  EXPECT_FALSE(read.enabled);
  EXPECT_EQ(read.port, RemoteSettings::kDefaultPort);
  EXPECT_TRUE(read.access_key.empty());
}

TEST(RemoteSettingsTest, TheShownAddressIsADottedAddressOrNone) {
  ScratchDirectory folder;
  const auto path = folder.path() / "Config.ini";
  IniFile file(path);
  EXPECT_EQ(ReadRemoteShownAddress(file), "");
  WriteRemoteShownAddress(file, "10.8.0.3");
  EXPECT_EQ(ReadRemoteShownAddress(IniFile(path)), "10.8.0.3");
  EXPECT_EQ(ReadRemoteSettings(IniFile(path)), RemoteSettings{});  // a key of its own
  for (const char* edited :
       {"10.8.0", "10.8.0.3.4", "256.1.1.1", "10.8.0.3 ", "host", "1..2.3", "0010.1.1.1"}) {
    WriteRemoteShownAddress(file, edited);
    EXPECT_EQ(ReadRemoteShownAddress(IniFile(path)), "") << edited;
  }
}

TEST(AccessKeyTest, KeysAre128RandomBitsInLowerHex) {
  std::set<std::string> keys;
  for (int i = 0; i < 64; ++i) {
    const std::string key = MakeAccessKey();
    EXPECT_TRUE(IsAccessKey(key)) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 64u);
}

TEST(AccessKeyTest, OnlyTheSameKeyMatches) {
  const std::string key = MakeAccessKey();
  std::string last_differs = key;
  last_differs.back() = key.back() == '0' ? '1' : '0';
  EXPECT_TRUE(AccessKeyMatches(key, key));
  EXPECT_FALSE(AccessKeyMatches(key, last_differs));
  EXPECT_FALSE(AccessKeyMatches(key, key.substr(0, 31)));
  EXPECT_FALSE(AccessKeyMatches(key, key + "0"));
  EXPECT_FALSE(AccessKeyMatches("", ""));  // no key yet: nothing matches
}

}  // namespace
