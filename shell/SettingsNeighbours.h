// What the settings store uses of the environment files module, whose header
// has not landed yet, declared as its owner declares it. Everything else the
// store uses comes from its owners' headers. This header goes once the
// environment files module has landed.
#pragma once
#include <stdint.h>

// Environment files: set around a read or write of an environment file.
#include "shell/EnvironmentFiles.h"
