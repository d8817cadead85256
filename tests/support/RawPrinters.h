// Test support: raw Windows printers in the test prefix, each on a port that
// wine's spooler runs through a pipe into a file.
#pragma once
#include <string>

// Adds (once) printer name on port ("LPR:..."), whose stream goes into the
// Unix file unixPath; true when the printer exists.
bool AddRawTestPrinter(const char* name, const char* port, const std::string& unixPath);
// Takes the printer out of the prefix again, so that other tests list none.
void RemoveRawTestPrinter(const char* name);
