// Test support for runs of whole jobs: the plain settings of a printing run
// and one job through the job, RIP and band threads.
#pragma once
#include <stdint.h>
#include <initializer_list>
#include <string>

// Identifies path as the job (page counted from 1) and starts the job
// thread; true when it started.
bool StartJobRun(const std::string& path, int page = 1);

// StartJobRun, then waits up to a minute for the job thread and its workers
// to end; true when the RIP pass succeeded.
bool RunJobThread(const std::string& path, int page = 1);

// One profile slot for UseSlotProfiles: a Win32 path and the slot's intent (1..4).
struct SlotProfile {
    int slot;
    std::string path;
    int intent;
};
// Loads the colour library once and puts the profiles into their slots (the
// edited copies too), every transform to be built again; false when the
// library does not load.
bool UseSlotProfiles(std::initializer_list<SlotProfile> profiles);

// Puts the settings a printing run reads into a plain, repeatable state:
// CMYK to a printer at dpi, matte finish (no screening noise), no mirror,
// offset, standard size, media, cut, ink group or output override, no open
// output job and no stop request.
void SetPlainRunSettings(uint32_t dpi);
