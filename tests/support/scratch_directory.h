#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes; for the Config.ini files of tests, benches and soaks.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

class ScratchDirectory {
 public:
  // prefix names the directory's owner, to tell leftovers apart.
  explicit ScratchDirectory(std::string_view prefix = "lumoset") {
#ifdef _WIN32
    // No mkdtemp: a random name, made only if nothing stands there yet.
    std::mt19937 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() /
          (std::string(prefix) + "-" + std::to_string(generator() % 1000000000u));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::system_error(EEXIST, std::generic_category(), "scratch");
#else
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
#endif
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    // A test may have taken the write permission away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};
