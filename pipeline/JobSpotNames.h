// Named colours a job file names: whether it names a Separation or DeviceN
// colour space at all, the names of its spaces' colorants, and the job
// set-up that lets the spot list's colours of those names stand in for the
// job's alternates.
#pragma once
#include <string>
#include <vector>

// Whether the file names a Separation or DeviceN colour space anywhere in it
// (read in pieces; a name across two pieces is found too). With names, the
// whole file is read and every name that follows "/Separation", or stands
// in the array after "/DeviceN" (but the process names), as a string or a
// name, is collected once (at most kMaxJobSpotNames).
enum { kMaxJobSpotNames = 256 };
bool ScanJobNamedColours(const char* path, std::vector<std::string>* names);

// Job text that hands the interpreter kit the C, M, Y and K tint curves of
// every name the spot list holds a colour of (wildcards too), or for an RGB
// run the R, G and B amounts each takes from white, from its display colour
// (a colour without one keeps the job's alternate), and where those curves
// are linear the amounts they follow: "" when it holds none.
std::string FormatSpotAlternatesText(const std::vector<std::string>& names, bool rgb = false);
