#pragma once
// One row of the benchmark table, printed on stdout for script/bench to gather and align:
//   ROW <tab> what <tab> measured <tab> floor or goal <tab> ratio <tab> goal met
// Everything else a bench prints goes to stderr.

#include <string>

struct TableRow {
  std::string what;
  std::string measured;
  std::string goal;
  std::string ratio;  // "-" where the row has no ratio
  // "yes", "NO", or "-" for a figure that has no goal of its own.
  std::string met;
};

inline std::string Met(bool met) { return met ? "yes" : "NO"; }
inline constexpr char kNoGoal[] = "-";

void PrintRow(const TableRow& row);

// "12.3" style figures.
std::string Fixed(double value, int decimals);
