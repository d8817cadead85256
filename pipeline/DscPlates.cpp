// DSC plate files are not built yet: no plate comments are found and every
// TIFF plate stands alone.
#include "pipeline/DscPlates.h"

// Not built yet: no plate entries are found.
int ScanDcsPlateComments(ByteSource*, JobHeader*, JobRecord*, uint64_t) { return 0; }
// Not built yet: the file is a plate of its own.
int FindCompanionPlateFiles(const char*, JobHeader*, JobRecord*) { return 1; }
