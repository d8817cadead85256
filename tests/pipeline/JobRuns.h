// Helpers of the pipeline tests that run whole jobs: the settings of a
// printing run, and one job through the job, RIP and band threads.
#pragma once
#include <string>

// Puts the settings a printing run reads at the tests' values: 72 dpi, matte
// CMYK output, no mirroring, offset, standard size or layout, neither a
// convert nor a display run, nothing stopped, no ink group.
void SetPrintingRunSettings();

// Identifies path as the job (page counted from 1), starts the job thread
// and waits up to a minute for it and its workers to end; true when the RIP
// pass succeeded.
bool RunJobThread(const std::string& path, int page = 1);
