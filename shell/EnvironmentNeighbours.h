// What an environment restore calls of neighbours whose modules have not
// landed: the ICC change marks of the option dialogs. Each is declared as its
// owner will declare it; the weak
// definitions of shell/EnvironmentNeighbours.cpp stand in until the owner's
// own definition replaces them at link time.
#pragma once
#include <windows.h>
#include <stdint.h>

// ---- option dialogs ----
// Marks the profile slots whose settings changed; 1 when any was marked.
int MarkChangedIccProfiles(int toActive);

// ---- slug page (pipeline/SlugPage.cpp) ----
int32_t ComputeSlugHeight();
