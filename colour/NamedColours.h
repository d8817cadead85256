// Named colour matching: named colours without a definition matched through
// the named-colour libraries and the output profile.
#pragma once

// Prepares matching for a channel count; returns 1 when matching is ready.
int StartColorMatching(int channels, int forMonitor, int clearOnly);
void FreeNamedColorCache();
