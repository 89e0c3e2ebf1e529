#pragma once
// Why the test process could not enter its private network namespace; empty when it did.

#include <string>

std::string& PrivateNetworkFailure();
