#pragma once
// The remote's access key: 128 bits from the system's secure random source, written as 32
// lowercase hex digits (the form the page sends and Config.ini keeps).

#include <string>
#include <string_view>

std::string MakeAccessKey();

// Whether offered is the key, in a time that does not depend on where they differ.
bool AccessKeyMatches(std::string_view key, std::string_view offered);

// Whether text has the form of a key (a stored one may have been edited by hand).
bool IsAccessKey(std::string_view text);
