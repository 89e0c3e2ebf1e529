#pragma once
// The baud selector's text read as a number.

#include <QString>
#include <cstdint>
#include <optional>

// An optional sign followed by decimal digits, nothing else, within the 32-bit signed range;
// nothing for any other text (empty, spaces, hex, out of range).
std::optional<std::int32_t> ParseWholeNumber(const QString& text);
