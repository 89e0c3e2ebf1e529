/*
 * Folds the digits into a 64-bit total, range-checked after each one so that long text cannot
 * overflow it.
 */
#include "serial/whole_number.h"

#include <limits>

std::optional<std::int32_t> ParseWholeNumber(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Catches both empty text and a lone sign.
  if (i == text.size()) return std::nullopt;
  // Accumulated as a negative number so that the minimum, which has no positive twin, fits.
  constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 - (c - u'0');
    if (value < kLowest) return std::nullopt;
  }
  if (!negative) {
    value = -value;
    // 2147483648 without a minus passes the loop as -2147483648 and is refused here.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}
