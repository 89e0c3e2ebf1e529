#pragma once
// Readable names for table-driven cases whose rows carry a description in `what` or a name in
// `name`.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

struct NameFromWhat {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    std::string name;
    for (const char c : std::string(info.param.what)) {
      name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
  }
};

// The `name` of a row whose names are test names already.
struct NameFromName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.name);
  }
};
