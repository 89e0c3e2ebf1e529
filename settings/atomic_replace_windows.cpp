#include <windows.h>

#include <random>
#include <string>

#include "settings/atomic_replace.h"
#include "settings/temporary_name.h"
#include "settings/unflushed_replace.h"

namespace ini {
namespace {

constexpr int kMaxNameAttempts = 100;

// Six letters or digits, as the POSIX build names its temporary files, so that leftovers look
// the same on both systems.
std::wstring TemporarySuffix() {
  thread_local std::minstd_rand generator(std::random_device{}() ^ GetCurrentProcessId() ^
                                          static_cast<unsigned>(GetTickCount64()) ^
                                          GetCurrentThreadId());
  std::uniform_int_distribution<std::size_t> pick(0, kSuffixAlphabet.size() - 1);
  std::wstring suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    suffix += static_cast<wchar_t>(kSuffixAlphabet[pick(generator)]);
  }
  return suffix;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

// Windows symbolic links need a privilege to make and are rare for a file beside a program:
// the path is replaced as it stands.
std::optional<std::filesystem::path> FollowSymlinks(const std::filesystem::path& path) {
  return path;
}

// The new file is flushed before the move: without it NTFS may commit the rename before the
// data, and a power loss would leave an empty Config.ini. msvcrt's rename refuses to replace a
// file; MoveFileExW replaces it in one step. The new file gets the directory's default
// permissions: the old one was a plain writable file (a read-only one is refused earlier).
namespace {

bool Replace(const std::filesystem::path& target, std::string_view bytes, bool to_disk) {
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kMaxNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target.native() + L".tmp" + TemporarySuffix();
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
  }
  if (file == INVALID_HANDLE_VALUE) return false;

  bool ok = WriteAll(file, bytes) && (!to_disk || FlushFileBuffers(file));
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | (to_disk ? MOVEFILE_WRITE_THROUGH : 0));
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const struct stat* /*existing*/) {
  return Replace(target, bytes, /*to_disk=*/true);
}

bool ReplaceFileUnflushed(const std::filesystem::path& target, std::string_view bytes,
                          const struct stat* /*existing*/) {
  return Replace(target, bytes, /*to_disk=*/false);
}

}  // namespace ini
