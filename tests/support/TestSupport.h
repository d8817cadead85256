// Test support: helpers shared by the test executables.
#pragma once
#include <string>

// The source tree and build tree, from the test environment (Unix paths).
std::string SourceDir();
std::string BuildDir();
