/*
 * Formats figures and prints them as tab-separated rows.
 */
#include "bench/table_row.h"

#include <cstdio>

void PrintRow(const TableRow& row) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\n", row.what.c_str(), row.measured.c_str(), row.goal.c_str(),
              row.ratio.c_str(), row.met.c_str());
  // A piped stdout is block-buffered; the flush hands over each row at once.
  std::fflush(stdout);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}
