#pragma once
// A network namespace of the process's own with only loopback up: olad and everything started
// next to it can reach each other and nothing else, and no port they take clashes with the
// machine's. Call before any thread starts (threads started earlier stay outside).

#include <string>

// Empty on success, otherwise why the namespace could not be made.
std::string EnterPrivateNetwork();
