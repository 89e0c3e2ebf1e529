#pragma once
// Reading a file whole, whatever the system's read call: one loop for both backends.

#include <cstddef>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace ini {

// Everything read_some gives until its end. read_some(data, room) puts up to room bytes at data
// and returns how many (0 at the end, negative on a failure). The buffer starts one byte larger
// than expected_size, so that a file that did not grow ends in a single read. Nothing on a
// failure or when memory runs out.
template <typename ReadSome>
std::optional<std::string> ReadToEnd(std::size_t expected_size, ReadSome read_some) {
  try {
    std::string bytes(expected_size + 1, '\0');
    std::size_t length = 0;
    for (;;) {
      if (length == bytes.size()) bytes.resize(bytes.size() * 2);
      const long long got = read_some(bytes.data() + length, bytes.size() - length);
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      length += static_cast<std::size_t>(got);
    }
    bytes.resize(length);
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace ini
