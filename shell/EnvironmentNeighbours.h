// What an environment restore calls of neighbours whose modules have not
// landed: the slug height of the slug page. Each is declared as its owner will declare it; the weak
// definitions of shell/EnvironmentNeighbours.cpp stand in until the owner's
// own definition replaces them at link time.
#pragma once
#include <windows.h>
#include <stdint.h>

// ---- slug page ----
int32_t ComputeSlugHeight();
