#pragma once
// The test process enters a network namespace of its own before gtest starts (test_main.cpp);
// tests that need it derive from PrivateNetworkTest and skip where it could not be made.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

// Why the namespace could not be made; empty when it was.
std::string& PrivateNetworkFailure();

class PrivateNetworkTest : public testing::Test {
 protected:
  // Derived fixtures call this first and return if IsSkipped().
  void SetUp() override {
    if (!PrivateNetworkFailure().empty()) {
      GTEST_SKIP() << "no private network namespace for olad: " << PrivateNetworkFailure();
    }
    // A peer that goes away must fail a send, not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
  }
};
