// Every test here runs in a network namespace of the process's own, entered before gtest starts
// any thread; where it cannot be made the tests skip.
#include <gtest/gtest.h>

#include "private_network_test.h"
#include "tools/private_network.h"

std::string& PrivateNetworkFailure() {
  static std::string failure;
  return failure;
}

int main(int argc, char** argv) {
  PrivateNetworkFailure() = EnterPrivateNetwork();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
