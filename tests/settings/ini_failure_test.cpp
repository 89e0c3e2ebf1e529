// Writes the system refuses, files that are there but cannot be read, symbolic links, and what
// a replaced file keeps. Tests run as root here, which ignores file permissions: the parts that
// need them run in a child process that gives up root's rights first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "scratch_dir.h"
#include "settings/ini_file.h"
#include "tests/support/child_process.h"
#include "tests/support/private_mount_namespace.h"

namespace {

// Puts obstacles in the way of a write, such as a locked directory, a full disk or links that
// loop, and checks what IniFile reads, which error it gives and what is left on disk. A test
// prepares a scratch directory, lets IniFile work there, directly or in a child process, and then
// compares bytes, modes and directory listings. The listings matter because a replacement goes
// through a temporary file beside the target, and a failed one has to take it away again. A child
// reports through the string it returns, which the test compares as a whole.
const std::string kOld =
    "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
    "1=10\r\n; keep me\r\n";

// The message has the path given to IniFile, made absolute. For a symbolic link that is the link's
// own path, not its target's.
std::string Expected(const fs::path& path) { return "Unable to write to " + path.string(); }

// What channel 1 reads in file and what a write of 11 to key gives: "<read> | <error>".
std::string ReadThenWrite(const fs::path& file, std::string_view key) {
  IniFile ini(file);
  // With kOld in the file the read gives 10, or the default -1 when the file cannot be read. The
  // key is spelt in the source's encoding while kOld holds the bytes CD A8 B5 C0, so a 10 also
  // shows that the name was converted.
  return std::to_string(ini.ReadInteger("DMXControl", "通道1", -1)) + " | " +
         WriteErrorOf(ini, "DMXControl", key, 11);
}

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of directory iteration is unspecified, so the names are sorted before they are
  // compared with a literal list. Upper case sorts before lower case.
  std::sort(names.begin(), names.end());
  return names;
}

// Lets the unprivileged child reach into the scratch directory.
void OpenToChild(const ScratchDir& dir) { ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0); }

// A failed ASSERT_EQ returns from this helper only; the calling test goes on.
void GiveToChild(const fs::path& path, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), ChildUid(), ChildGid()), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// EXPECT_EQ because ASSERT_EQ needs a function returning void. If stat fails, the zeroed info
// makes the result 0. The mask keeps the set-user-ID, set-group-ID and sticky bits beside the nine
// permission bits.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Replacing a file needs write permission on its directory, so no temporary file can be made here.
// The file itself could still be overwritten in place; its unchanged bytes show that IniFile does
// not fall back on that.
TEST(IniWriteFailure, ReadOnlyDirectoryKeepsTheOldFile) {
  ScratchDir dir;
  OpenToChild(dir);
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  const fs::path file = locked / "Config.ini";
  WriteBytes(file, kOld);
  // The file itself is the child's and writable; only the directory is read-only.
  GiveToChild(file, 0644);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

  const ChildResult result = RunInChild([&]() -> std::string {
    // A failed preparation is returned as the output, so the comparison below fails and shows the
    // reason.
    if (!DropRoot()) return "cannot give up root";
    IniFile ini(file);
    const int read = ini.ReadInteger("DMXControl", "通道1", -1);
    // The three writes are the three ways to change the text: a new value for a stored key, a new
    // key in a stored section, and a new section.
    return std::to_string(read) + " | " + WriteErrorOf(ini, "DMXControl", "通道1", 11) + " | " +
           WriteErrorOf(ini, "DMXControl", "通道2", 11) + " | " +
           WriteErrorOf(ini, "Other", "k", 1);
  });
  ::chmod(locked.c_str(), 0755);

  ASSERT_TRUE(result.exited);
  const std::string error = Expected(file);
  EXPECT_EQ(result.output, "10 | " + error + " | " + error + " | " + error);
  EXPECT_EQ(ReadBytes(file), kOld);
  EXPECT_EQ(NamesIn(locked), std::vector<std::string>{"Config.ini"});
}

// Here the write would have to create the file. The directory must stay empty, without even a
// temporary file.
TEST(IniWriteFailure, ReadOnlyDirectoryWithoutFile) {
  ScratchDir dir;
  OpenToChild(dir);
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const fs::path file = locked / "Config.ini";

  const ChildResult result = RunInChild([&]() -> std::string {
    if (!DropRoot()) return "cannot give up root";
    IniFile ini(file);
    return WriteErrorOf(ini, "S", "k", 1);
  });
  ::chmod(locked.c_str(), 0755);

  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.output, Expected(file));
  EXPECT_TRUE(NamesIn(locked).empty());
}

// The child owns the directory, so a rename over the 0444 file would succeed: the system checks
// the directory's permissions, not those of the file being replaced. The refusal has to come from
// IniFile itself.
TEST(IniWriteFailure, ReadOnlyFileIsNotReplaced) {
  ScratchDir dir;
  OpenToChild(dir);
  const fs::path own = dir / "own";
  fs::create_directory(own);
  GiveToChild(own, 0755);
  const fs::path file = own / "Config.ini";
  WriteBytes(file, kOld);
  GiveToChild(file, 0444);

  const ChildResult result = RunInChild([&]() -> std::string {
    if (!DropRoot()) return "cannot give up root";
    return ReadThenWrite(file, "通道1");
  });

  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.output, "10 | " + Expected(file));
  EXPECT_EQ(ReadBytes(file), kOld);
  EXPECT_EQ(ModeOf(file), 0444u);
  EXPECT_EQ(NamesIn(own), std::vector<std::string>{"Config.ini"});
}

TEST(IniWriteFailure, UnreadableFileGivesDefaultsAndIsNeverReplaced) {
  ScratchDir dir;
  OpenToChild(dir);
  const fs::path own = dir / "own";
  fs::create_directory(own);
  GiveToChild(own, 0755);
  const fs::path file = own / "Config.ini";
  WriteBytes(file, kOld);
  // Root's file, no permission for anyone else: the child can replace it (the directory is its
  // own) but must not, since it could not read the other entries.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // Without root the file belongs to the user running the test, who could still read it under
  // 0600, so the owner's permission goes too.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(file.c_str(), 0000), 0);
  }

  const ChildResult result = RunInChild([&]() -> std::string {
    if (!DropRoot()) return "cannot give up root";
    // This key is not in kOld. Taking the unreadable file for an empty one would leave a file with
    // channel 2 alone, and channel 1 and the remark would be lost.
    return ReadThenWrite(file, "通道2");
  });
  ::chmod(file.c_str(), 0600);

  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.output, "-1 | " + Expected(file));
  EXPECT_EQ(ReadBytes(file), kOld);
  EXPECT_EQ(NamesIn(own), std::vector<std::string>{"Config.ini"});
}

TEST(IniWriteFailure, DirectoryWhereTheFileShouldBe) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  fs::create_directory(file);
  // The entry inside shows afterwards that the directory was neither emptied nor exchanged for
  // another.
  WriteBytes(file / "inside", "x");
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", 5), 5);
  EXPECT_EQ(WriteErrorOf(ini, "S", "k", 1), Expected(file));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(NamesIn(file), std::vector<std::string>{"inside"});
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
}

// Opening a FIFO for reading waits for a writer unless O_NONBLOCK is given, and none comes here,
// so a blocking open would hang the test instead of failing it. A rename would turn the FIFO into
// a regular file, which the is_fifo check would catch.
TEST(IniWriteFailure, FifoWhereTheFileShouldBeNeverBlocks) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", 5), 5);
  EXPECT_EQ(WriteErrorOf(ini, "S", "k", 1), Expected(file));
  EXPECT_TRUE(fs::is_fifo(file));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
}

// The device is a null device node made in the scratch directory, never one of /dev: a broken
// write would replace the node it reached.
TEST(IniWriteFailure, DeviceIsNeitherOpenedNorReplaced) {
  ScratchDir dir;
  const fs::path device = dir / "device";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  // The first pass uses the device's own path, the second a link to it that is made only then. In
  // the second pass the error has to name Config.ini, not device.
  for (const fs::path& file : {device, dir / "Config.ini"}) {
    if (file != device) fs::create_symlink("device", file);
    IniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("S", "k", 5), 5);
    EXPECT_EQ(WriteErrorOf(ini, "S", "k", 1), Expected(file));
    EXPECT_TRUE(fs::is_character_file(device));
  }
  EXPECT_TRUE(fs::is_symlink(dir / "Config.ini"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Config.ini", "device"}));
}

// The path lookup fails with ENOTDIR here, not ENOENT as for a missing file; the read still gives
// its default.
TEST(IniWriteFailure, ParentThatIsAFile) {
  ScratchDir dir;
  WriteBytes(dir / "plain", "not a directory");
  const fs::path file = dir / "plain" / "Config.ini";
  IniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("S", "k", 5), 5);
  EXPECT_EQ(WriteErrorOf(ini, "S", "k", 1), Expected(file));
  EXPECT_EQ(ReadBytes(dir / "plain"), "not a directory");
}

// A missing parent directory is reported, not created.
TEST(IniWriteFailure, MissingDirectory) {
  ScratchDir dir;
  const fs::path file = dir / "missing" / "Config.ini";
  IniFile ini(file);
  EXPECT_EQ(WriteErrorOf(ini, "S", "k", 1), Expected(file));
  EXPECT_TRUE(dir.Names().empty());
}

TEST(IniWriteFailure, MessageHasTheFullPathOfARelativePath) {
  ScratchDir dir;
  const ChildResult result = RunInChild([&]() -> std::string {
    // The working directory belongs to the whole process, so it is changed in the child, where it
    // cannot disturb other tests.
    if (::chdir(dir.path().c_str()) != 0) return "chdir failed";
    IniFile ini(fs::path("missing") / "Config.ini");
    return WriteErrorOf(ini, "S", "k", 1);
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.output, Expected(dir / "missing" / "Config.ini"));
}

TEST(IniWriteFailure, FileSizeLimitMidWriteLeavesTheOldFile) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  std::string big = "[DMXControl]\r\n";
  // This makes 6562 bytes: 14 for the header, 10 a line besides the channel number, and 1428
  // digits of channel numbers. Setting one 255 to 0 saves only two bytes, so the new file is still
  // beyond the 4096 allowed below.
  for (int channel = 1; channel <= 512; ++channel) {
    big += "\xCD\xA8\xB5\xC0" + std::to_string(channel) + "=255\r\n";
  }
  WriteBytes(file, big);

  // With files limited to 4 KiB the system takes the first 4 KiB of the new file, then refuses.
  const ChildResult result = RunInChild([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return "getrlimit failed";
    // By default SIGXFSZ would kill the child; ignored, it lets the write fail with EFBIG, which
    // IniFile can report. Only the soft limit is lowered, which needs no privilege.
    limit.rlim_cur = 4096;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
    IniFile ini(file);
    return WriteErrorOf(ini, "DMXControl", "通道1", 0) + " | " + WriteErrorOf(ini, "New", "k", 1);
  });

  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.output, Expected(file) + " | " + Expected(file));
  EXPECT_EQ(ReadBytes(file), big);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
}

TEST(IniWriteFailure, ReadOnlyFileSystem) {
  ScratchDir dir;
  const fs::path mounted = dir / "ro";
  fs::create_directory(mounted);
  const fs::path file = mounted / "Config.ini";
  WriteBytes(file, kOld);

  const ChildResult result = RunInChild([&]() -> std::string {
    // The order matters: the private namespace keeps the mounts from the rest of the system, and
    // the bind mount must exist before it can be remounted read-only. Root is not given up, as a
    // read-only mount refuses root's writes too.
    if (!EnterPrivateMountNamespace() ||
        ::mount(mounted.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
      // GTEST_SKIP would not reach the test process from the child, so a word stands for it.
      return "skip";
    }
    return ReadThenWrite(file, "通道1");
  });
  ASSERT_TRUE(result.exited);
  if (result.output == "skip") GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(result.output, "10 | " + Expected(file));
  EXPECT_EQ(ReadBytes(file), kOld);
  EXPECT_EQ(NamesIn(mounted), std::vector<std::string>{"Config.ini"});
}

TEST(IniWriteFailure, FullDisk) {
  ScratchDir dir;
  const fs::path mounted = dir / "small";
  fs::create_directory(mounted);
  const fs::path file = mounted / "Config.ini";

  // The mount lives only as long as the child: it checks the file before it ends.
  const ChildResult result = RunInChild([&]() -> std::string {
    // With 4 KiB pages the disk holds 16; the old file takes two and the filler the rest. Sixteen
    // inodes are more than the files need, so a temporary file can still be created and it is its
    // data that finds no room.
    if (!EnterPrivateMountNamespace() ||
        ::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=64k,nr_inodes=16") != 0) {
      return "skip";
    }
    std::string old = "[DMXControl]\r\n";
    for (int channel = 1; channel <= 512; ++channel) {
      old += "\xCD\xA8\xB5\xC0" + std::to_string(channel) + "=255\r\n";
    }
    WriteBytes(file, old);
    // Fill what is left of the disk.
    const int filler = ::open((mounted / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    // Ends at the first write that stores nothing, here with ENOSPC. A failed open ends it at once
    // too, and then filler is missing from the names below.
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    IniFile ini(file);
    const std::string error = WriteErrorOf(ini, "DMXControl", "通道1", 0);
    const bool intact = ReadBytes(file) == old;
    std::string names;
    // A space follows each name, so the expected text ends in one. A temporary file left behind
    // would show up as a third name.
    for (const std::string& name : NamesIn(mounted)) names += name + " ";
    return error + " | " + (intact ? "intact" : "changed") + " | " + names;
  });
  ASSERT_TRUE(result.exited);
  if (result.output == "skip") GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(result.output, Expected(file) + " | intact | Config.ini filler ");
}

// Symbolic links: the link's target is replaced, the link stays.
TEST(IniSymlink, RelativeLinkStaysALink) {
  ScratchDir dir;
  fs::create_directory(dir / "real");
  const fs::path target = dir / "real" / "target.ini";
  WriteBytes(target, kOld);
  const fs::path link = dir / "Config.ini";
  // The link's text is relative to the directory the link is in, not to the working directory.
  fs::create_symlink("real/target.ini", link);

  IniFile ini(link);
  EXPECT_EQ(ini.ReadInteger("DMXControl", "通道1", -1), 10);
  ini.WriteSettings({{"DMXControl", "通道1", 20}});

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path("real/target.ini"));
  // The literal is split after \xC0 because a hex escape takes in every hex digit after it, so the
  // 1 would become part of it.
  EXPECT_EQ(ReadBytes(target),
            "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
            "1=20\r\n; keep me\r\n");
  EXPECT_EQ(ini.ReadInteger("DMXControl", "通道1", -1), 20);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Config.ini", "real"}));
  EXPECT_EQ(NamesIn(dir / "real"), std::vector<std::string>{"target.ini"});
}

// Following one link only would end at middle.ini and put a regular file in that link's place.
TEST(IniSymlink, ChainOfLinksReplacesTheLastTarget) {
  ScratchDir dir;
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  WriteBytes(dir / "b" / "real.ini", kOld);
  fs::create_symlink(dir / "b" / "real.ini", dir / "a" / "middle.ini");
  fs::create_symlink("a/middle.ini", dir / "Config.ini");

  IniFile(dir / "Config.ini").WriteSettings({{"DMXControl", "通道1", 30}});

  EXPECT_TRUE(fs::is_symlink(dir / "Config.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "a" / "middle.ini"));
  EXPECT_EQ(ReadBytes(dir / "b" / "real.ini"),
            "[DMXControl]\r\n\xCD\xA8\xB5\xC0"
            "1=30\r\n; keep me\r\n");
}

TEST(IniSymlink, DanglingLinkCreatesItsTarget) {
  ScratchDir dir;
  fs::create_directory(dir / "real");
  const fs::path link = dir / "Config.ini";
  fs::create_symlink("real/new.ini", link);
  IniFile ini(link);
  // A link to nothing reads like a missing file. The write below must then create new.ini in real,
  // which exists already, and not put a file in the link's place.
  EXPECT_EQ(ini.ReadInteger("S", "k", -1), -1);
  ini.WriteSettings({{"S", "k", 1}});
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(dir / "real" / "new.ini"), "[S]\r\nk=1\r\n");
}

// Following these two links has no end, so the lookup fails with ELOOP. That must not pass for a
// missing file that a write may create.
TEST(IniSymlink, LoopGivesDefaultsAndFailsToWrite) {
  ScratchDir dir;
  fs::create_symlink("b.ini", dir / "Config.ini");
  fs::create_symlink("Config.ini", dir / "b.ini");
  IniFile ini(dir / "Config.ini");
  EXPECT_EQ(ini.ReadInteger("S", "k", -1), -1);
  EXPECT_EQ(WriteErrorOf(ini, "S", "k", 1), Expected(dir / "Config.ini"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Config.ini", "b.ini"}));
}

// What the replaced file keeps.
TEST(IniReplace, PermissionsKept) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  // Under the common umask 022 a new file cannot get 0664 at creation, so that mode has to be set
  // afterwards. The mode is also the value written: 0600 is 384, which differs from the stored 0,
  // so the round really replaces the file.
  for (const mode_t mode : {0600u, 0640u, 0664u, 0604u}) {
    WriteBytes(file, "[S]\r\nk=0\r\n");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    IniFile(file).WriteSettings({{"S", "k", static_cast<int>(mode)}});
    EXPECT_EQ(ModeOf(file), mode);
    EXPECT_EQ(IniFile(file).ReadInteger("S", "k", -1), static_cast<int>(mode));
  }
}

TEST(IniReplace, OwnerKeptWhereAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, "[S]\r\nk=0\r\n");
  // The writer is root, so the replacement would belong to root unless its owner were set.
  ASSERT_EQ(::chown(file.c_str(), kUnprivilegedUid, kUnprivilegedGid), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  IniFile(file).WriteSettings({{"S", "k", 1}});
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kUnprivilegedUid);
  EXPECT_EQ(info.st_gid, kUnprivilegedGid);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(IniReplace, NewFileFollowsTheUmask) {
  ScratchDir dir;
  const ChildResult result = RunInChild([&]() -> std::string {
    std::string modes;
    for (const mode_t mask : {022u, 027u, 077u}) {
      ::umask(mask);
      // Each mask gets its own file, since an existing one would keep its mode. Numbers are
      // printed in decimal: mask 022 gives Config18.ini, whose mode 0644 is reported as 420.
      const fs::path file = dir / ("Config" + std::to_string(mask) + ".ini");
      IniFile(file).WriteSettings({{"S", "k", 1}});
      struct stat info {};
      if (::stat(file.c_str(), &info) != 0) return "stat failed";
      modes += std::to_string(info.st_mode & 0777) + " ";
    }
    return modes;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.output,
            std::to_string(0644) + " " + std::to_string(0640) + " " + std::to_string(0600) + " ");
}

TEST(IniReplace, ReplacesTheFileInOneRename) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  WriteBytes(file, kOld);
  // A reader holding the old file keeps reading the old bytes: the file was replaced, not
  // rewritten in place.
  const int reader = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  const ino_t before = InodeOf(file);
  // 99 has as many digits as 10, so a rewrite in place would not change the size; the inode and
  // the bytes the reader sees tell the two apart.
  IniFile(file).WriteSettings({{"DMXControl", "通道1", 99}});
  EXPECT_NE(InodeOf(file), before);
  std::string old(kOld.size(), '\0');
  EXPECT_EQ(::pread(reader, old.data(), old.size(), 0), static_cast<ssize_t>(kOld.size()));
  ::close(reader);
  EXPECT_EQ(old, kOld);
}

}  // namespace
