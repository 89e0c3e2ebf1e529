#pragma once
// Why the port could not be opened.

#include <stdexcept>

class SerialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
