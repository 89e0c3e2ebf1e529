#pragma once
// Order statistics of a sample: medians and percentiles rather than means, since the machine is
// shared and a few runs are always disturbed.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "tests/support/milliseconds.h"

// The value below which fraction (0..1) of the sample lies, nearest rank. sample must not be
// empty.
inline double Percentile(std::vector<double> sample, double fraction) {
  std::sort(sample.begin(), sample.end());
  const double rank = std::ceil(fraction * static_cast<double>(sample.size()));
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return sample[std::min(index, sample.size() - 1)];
}

inline double Median(std::vector<double> sample) {
  std::sort(sample.begin(), sample.end());
  const std::size_t middle = sample.size() / 2;
  return sample.size() % 2 == 1 ? sample[middle] : (sample[middle - 1] + sample[middle]) / 2;
}
