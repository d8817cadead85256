// What the display tests share.
#pragma once
#include <string>

// Displays the job in display mode with a main window that answers the
// display commands (the cache files in bitmapsFolder when given); true when
// the RIP pass succeeded. The job display stays open until the next job.
bool RunDisplayJob(const std::string& path, const char* bitmapsFolder);
