#pragma once
// Readable names for table-driven cases whose rows carry a description in `what`.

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
