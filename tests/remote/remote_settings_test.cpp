// The [Remote] section of Config.ini and the access key.
#include "remote/remote_settings.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <set>

#include "remote/access_key.h"
#include "remote/access_key_file.h"
#include "settings/ini_file.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"

namespace {

// No [Remote] section exists after the first write, so the read must equal a default
// RemoteSettings. The folders above the key file are not made here either: reading must cope with
// their absence, and storing the key must create them.
TEST(RemoteSettingsTest, AFileWithoutTheSectionReadsAsOffAndTheSectionReadsBack) {
  ScratchDirectory folder;
  const auto path = folder.path() / "Config.ini";
  const AccessKeyFile key_file(folder.path() / "user" / "DMX512Lumoset" / "remote-access-key");
  IniFile file(path);
  file.WriteSettings({{"DMXConnect", "控制栏页面", 3}});
  EXPECT_EQ(ReadRemoteSettings(file, key_file), RemoteSettings{});

  const RemoteSettings chosen{true, true, 9000, MakeAccessKey()};
  WriteRemoteSettings(file, chosen, key_file);
  // A second IniFile on the same path shows that the values reached the disk, not just the object
  // that wrote them.
  EXPECT_EQ(ReadRemoteSettings(IniFile(path), key_file), chosen);
  EXPECT_EQ(file.ReadInteger("DMXConnect", "控制栏页面", 0), 3);
}

TEST(RemoteSettingsTest, ValuesEditedOutOfRangeReadAsTheDefaults) {
  ScratchDirectory folder;
  const auto path = folder.path() / "Config.ini";
  {
    IniFile file(path);
    // Three entries are spoiled at once and must fall back one by one: 2 is neither 0 nor 1, 70000
    // is above 65535, the highest port number, and "short" has not the form of a key. The block
    // ends the writing IniFile before another one reads the path.
    file.WriteSettings({{remote_keys::kRemote, remote_keys::kEnabled, 2},
                        {remote_keys::kRemote, remote_keys::kPort, 70000},
                        {remote_keys::kRemote, remote_keys::kAccessKey, std::string("short")}});
  }
  const RemoteSettings read =
      ReadRemoteSettings(IniFile(path), AccessKeyFile(folder.path() / "remote-access-key"));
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
  const AccessKeyFile no_key(folder.path() / "remote-access-key");
  EXPECT_EQ(ReadRemoteSettings(IniFile(path), no_key), RemoteSettings{});  // a key of its own
  // The valid address written above is overwritten first, so an empty result also shows that it
  // does not linger. The rows have too few parts, too many parts, a part above 255, a trailing
  // space, a name, an empty part and a part padded with zeros.
  for (const char* edited :
       {"10.8.0", "10.8.0.3.4", "256.1.1.1", "10.8.0.3 ", "host", "1..2.3", "0010.1.1.1"}) {
    WriteRemoteShownAddress(file, edited);
    EXPECT_EQ(ReadRemoteShownAddress(IniFile(path)), "") << edited;
  }
}

// Where the key is kept: readable by the operator's account alone, never in Config.ini, which
// every local user can read.
TEST(RemoteKeyStorageTest, TheKeyGoesToAFileOnlyItsOwnerCanReadAndNotToConfigIni) {
  ScratchDirectory folder;
  const auto path = folder.path() / "Config.ini";
  const AccessKeyFile key_file(folder.path() / "user" / "DMX512Lumoset" / "remote-access-key");
  IniFile file(path);
  const RemoteSettings chosen{true, false, 8080, MakeAccessKey()};
  WriteRemoteSettings(file, chosen, key_file);
  // A missing entry and an empty one both pass: what matters is that no key text is left there.
  EXPECT_EQ(file.ReadString(remote_keys::kRemote, remote_keys::kAccessKey).value_or(""), "");
#ifndef _WIN32
  struct stat status {};
  // An assertion that stops the test, because status holds nothing useful when stat fails.
  ASSERT_EQ(::stat(key_file.path().c_str(), &status), 0);
  // The mask drops the file type bits from st_mode. 0600 lets the owner read and write; the
  // folder's 0700 adds the execute bit, without which the owner could not reach the file inside.
  EXPECT_EQ(status.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(key_file.path().parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700);
#endif
  EXPECT_EQ(ReadRemoteSettings(file, key_file).access_key, chosen.access_key);
}

// Modes are POSIX's; on Windows the profile folder is the user's own.
#ifndef _WIN32
struct KeyFoundRow {
  const char* what;
  bool in_config_ini;  // an older build's key in Config.ini
  int key_file_mode;   // 0: no key file
};

class RemoteKeyFoundTest : public ::testing::TestWithParam<KeyFoundRow> {};

// Each row leaves the same key in a place others could read. The read must drop that key but keep
// the port, and storing a fresh key must then work over whatever the row left behind.
TEST_P(RemoteKeyFoundTest, AKeyOthersCouldReadIsNotTakenAndStoringLosesNoOtherEntry) {
  ScratchDirectory folder;
  const auto path = folder.path() / "Config.ini";
  const AccessKeyFile key_file(folder.path() / "remote-access-key");
  const std::string exposed = MakeAccessKey();
  {
    IniFile file(path);
    // Entries from other sections, and a port that is not the default, show whether refusing or
    // storing a key disturbs its neighbours.
    file.WriteSettings({{"DMXConnect", "通道数", 1},
                        {"DMXControl", "通道7", 42},
                        {remote_keys::kRemote, remote_keys::kPort, 9001}});
    if (GetParam().in_config_ini) {
      file.WriteSettings({{remote_keys::kRemote, remote_keys::kAccessKey, exposed}});
    }
  }
  if (GetParam().key_file_mode != 0) {
    // The temporary stream closes at the end of this statement, so the key is on disk before chmod
    // sets the row's mode.
    std::ofstream(key_file.path()) << exposed << "\n";
    ::chmod(key_file.path().c_str(), static_cast<mode_t>(GetParam().key_file_mode));
  }
  IniFile file(path);
  RemoteSettings read = ReadRemoteSettings(file, key_file);
  EXPECT_TRUE(read.access_key.empty());  // a new one is made
  EXPECT_EQ(read.port, 9001);

  read.access_key = MakeAccessKey();
  WriteRemoteSettings(file, read, key_file);
  EXPECT_EQ(ReadRemoteSettings(file, key_file).access_key, read.access_key);
  // For rows that began with a key in Config.ini, storing must also have removed or blanked the
  // old one.
  EXPECT_EQ(file.ReadString(remote_keys::kRemote, remote_keys::kAccessKey).value_or(""), "");
  // The fallback of -1 differs from the stored values, so a lost entry cannot pass for a kept one.
  EXPECT_EQ(file.ReadInteger("DMXConnect", "通道数", -1), 1);
  EXPECT_EQ(file.ReadInteger("DMXControl", "通道7", -1), 42);
  EXPECT_EQ(file.ReadInteger(remote_keys::kRemote, remote_keys::kPort, -1), 9001);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteKeyFoundTest,
    ::testing::Values(KeyFoundRow{"a key in Config ini only", true, 0},
                      KeyFoundRow{"a key file every user can read", false, 0644},
                      KeyFoundRow{"a key file its group can read", false, 0640},
                      KeyFoundRow{"both", true, 0644}),
    NameFromWhat());

#endif

TEST(AccessKeyTest, KeysAre128RandomBitsInLowerHex) {
  std::set<std::string> keys;
  for (int i = 0; i < 64; ++i) {
    const std::string key = MakeAccessKey();
    EXPECT_TRUE(IsAccessKey(key)) << key;
    // The set drops duplicates, so 64 entries remain only if no two keys were equal. With 128
    // random bits a chance repeat is out of the question.
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 64u);
}

TEST(AccessKeyTest, OnlyTheSameKeyMatches) {
  const std::string key = MakeAccessKey();
  std::string last_differs = key;
  // Swaps the last digit for a different one: a key ending in 0 gets 1, any other ending gets 0. A
  // comparison that stopped early would miss it.
  last_differs.back() = key.back() == '0' ? '1' : '0';
  EXPECT_TRUE(AccessKeyMatches(key, key));
  EXPECT_FALSE(AccessKeyMatches(key, last_differs));
  // 128 bits make 32 hex digits, so this is the key less its last digit. With the longer string
  // below, it shows that a common beginning is not enough.
  EXPECT_FALSE(AccessKeyMatches(key, key.substr(0, 31)));
  EXPECT_FALSE(AccessKeyMatches(key, key + "0"));
  EXPECT_FALSE(AccessKeyMatches("", ""));  // no key yet: nothing matches
}

}  // namespace
