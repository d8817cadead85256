/*
 * Reads the source and build folders from environment variables, each falling back to the current
 * folder.
 */
#include "TestSupport.h"
#include <cstdlib>

static std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}
std::string SourceDir() { return EnvOr("QM_SOURCE_DIR", "."); }
std::string BuildDir() { return EnvOr("QM_BUILD_DIR", "."); }
