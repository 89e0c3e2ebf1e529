/*
 * Creates the directory on construction and deletes its whole tree on destruction.
 */
#include "bench/scratch_directory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumoset-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in place, so pattern now holds the real name.
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
