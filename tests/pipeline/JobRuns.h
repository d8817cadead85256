// Helpers of the pipeline tests that run whole jobs: one job through the
// job, RIP and band threads.
#pragma once
#include <string>

// Identifies path as the job (page counted from 1), starts the job thread
// and waits up to a minute for it and its workers to end; true when the RIP
// pass succeeded.
bool RunJobThread(const std::string& path, int page = 1);
