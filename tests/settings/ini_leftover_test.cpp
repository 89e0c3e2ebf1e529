// Temporary files that killed or cut-off replacements left beside Config.ini: the first
// replacement removes exactly those, and nothing that only looks like them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "scratch_dir.h"
#include "settings/ini_file.h"

namespace {

// Puts one candidate at a time beside a settings file, sets its age, lets IniFile replace the
// settings file and looks whether the candidate is gone. The table covers which candidates go, by
// name, kind and age. The two tests after it cover when and where they go: beside a link's target,
// at the first replacement through an IniFile object, and only if the settings file was there
// before the write. Ages are set after the contents, because writing would make the file young
// again.
enum class Kind { kFile, kDirectory, kLink };

// The field what becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct LeftoverCase {
  const char* what;
  const char* name;
  Kind kind;
  bool old;  // last changed an hour ago, or just now
  bool removed;
};

// GoogleTest finds this by its name and parameter type; without it a failing case would be printed
// as raw bytes.
void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.what; }

// A name matches when exactly six ASCII letters or digits follow "Config.ini.tmp", as in Ab3xZ9.
// NonAsciiSuffix has six bytes too, so counting alone would not spare it. Own and OwnButYoung
// differ in age only.
const LeftoverCase kLeftoverCases[] = {
    {"Own", "Config.ini.tmpAb3xZ9", Kind::kFile, true, true},
    {"OwnAllDigits", "Config.ini.tmp000000", Kind::kFile, true, true},
    {"OwnButYoung", "Config.ini.tmpAb3xZ9", Kind::kFile, false, false},
    {"FiveCharacters", "Config.ini.tmpAb3xZ", Kind::kFile, true, false},
    {"SevenCharacters", "Config.ini.tmpAb3xZ9q", Kind::kFile, true, false},
    {"NoSuffix", "Config.ini.tmp", Kind::kFile, true, false},
    {"OtherCharacter", "Config.ini.tmpAb3-Z9", Kind::kFile, true, false},
    {"DotInSuffix", "Config.ini.tmpAb3.Z9", Kind::kFile, true, false},
    {"NonAsciiSuffix", "Config.ini.tmp\xC3\xA9\xC3\xA9\xC3\xA9", Kind::kFile, true, false},
    {"OtherLetterCase", "config.ini.tmpAb3xZ9", Kind::kFile, true, false},
    {"UpperCaseTmp", "Config.ini.TMPAb3xZ9", Kind::kFile, true, false},
    {"LongerName", "MyConfig.ini.tmpAb3xZ9", Kind::kFile, true, false},
    {"OtherFile", "Other.ini.tmpAb3xZ9", Kind::kFile, true, false},
    {"Backup", "Config.ini.bak", Kind::kFile, true, false},
    {"Directory", "Config.ini.tmpAb3xZ9", Kind::kDirectory, true, false},
    {"SymbolicLink", "Config.ini.tmpAb3xZ9", Kind::kLink, true, false},
};

class Leftovers : public testing::TestWithParam<LeftoverCase> {};

TEST_P(Leftovers, OnlyOwnStaleTemporaryFilesGo) {
  const LeftoverCase& c = GetParam();
  ScratchDir dir;
  const fs::path config = dir / "Config.ini";
  WriteBytes(config, "[S]\r\nk=1\r\n");
  const fs::path leftover = dir / c.name;
  const fs::path linked = dir / "linked";
  switch (c.kind) {
    case Kind::kFile:
      WriteBytes(leftover, "[S]\r\nk=");
      break;
    case Kind::kDirectory:
      // The directory is empty, so a plain remove would succeed on it; only its kind can spare it.
      fs::create_directory(leftover);
      break;
    case Kind::kLink:
      WriteBytes(linked, "kept");
      fs::create_symlink("linked", leftover);
      break;
  }
  const std::time_t when = c.old ? std::time(nullptr) - 3600 : std::time(nullptr);
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  if (c.kind == Kind::kLink) {
    // The link's target is made as old as the link, so a check that follows the link finds an old
    // regular file. The link must stay because it is a link.
    ASSERT_EQ(::utimensat(AT_FDCWD, linked.c_str(), times, 0), 0);
  }

  // The value differs from the stored 1, since an equal one would cause no replacement and so no
  // removal.
  IniFile(config).WriteSettings({{"S", "k", 2}});

  EXPECT_EQ(ReadBytes(config), "[S]\r\nk=2\r\n");
  struct stat info {};
  // lstat does not follow links, so it fails only when the entry itself is gone.
  EXPECT_EQ(::lstat(leftover.c_str(), &info) != 0, c.removed);
  if (c.kind == Kind::kLink) {
    EXPECT_EQ(ReadBytes(linked), "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Leftovers, testing::ValuesIn(kLeftoverCases),
                         [](const testing::TestParamInfo<LeftoverCase>& info) {
                           return std::string(info.param.what);
                         });

// Beside the file a symbolic link names, where the replacements make them; only once a run.
TEST(IniLeftovers, GoFromBesideTheLinkTargetBeforeTheFirstReplacementOnly) {
  ScratchDir dir;
  fs::create_directory(dir / "real");
  WriteBytes(dir / "real" / "target.ini", "[S]\r\nk=1\r\n");
  fs::create_symlink("real/target.ini", dir / "Config.ini");
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  const auto leave = [&](const fs::path& path) {
    WriteBytes(path, "");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  };
  leave(dir / "real" / "target.ini.tmpAAAAAA");
  // One object does all three writes, because the removal happens once for it.
  IniFile ini(dir / "Config.ini");
  ini.WriteSettings({{"S", "k", 1}});  // stored already: no replacement, nothing removed
  EXPECT_TRUE(fs::exists(dir / "real" / "target.ini.tmpAAAAAA"));

  ini.WriteSettings({{"S", "k", 2}});
  EXPECT_FALSE(fs::exists(dir / "real" / "target.ini.tmpAAAAAA"));
  // This one is as old and as well named as the first, so it stays only because the removal has
  // already been done.
  leave(dir / "real" / "target.ini.tmpBBBBBB");
  ini.WriteSettings({{"S", "k", 3}});
  EXPECT_TRUE(fs::exists(dir / "real" / "target.ini.tmpBBBBBB")) << "looked for more than once";
  EXPECT_EQ(ReadBytes(dir / "real" / "target.ini"), "[S]\r\nk=3\r\n");
}

// Without the file, a leftover may be the only copy of the settings.
TEST(IniLeftovers, StayWhileTheFileIsMissing) {
  ScratchDir dir;
  const fs::path leftover = dir / "Config.ini.tmpAAAAAA";
  WriteBytes(leftover, "[S]\r\nk=1\r\n");
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), old, 0), 0);
  IniFile ini(dir / "Config.ini");
  // This write creates Config.ini and spares the leftover, but does not use up the one removal:
  // the next write finds the file present and removes it.
  ini.WriteSettings({{"S", "k", 2}});
  EXPECT_TRUE(fs::exists(leftover));
  ini.WriteSettings({{"S", "k", 3}});
  EXPECT_FALSE(fs::exists(leftover)) << "the file exists now";
}

}  // namespace
