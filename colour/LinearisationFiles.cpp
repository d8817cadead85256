// Linearisation measurement files are not read yet: the linearisation
// tables keep what the settings file holds.
#include "colour/LinearisationFiles.h"

// Not built yet: nothing is read.
int ReadLinearizationFile(int, int) { return 0; }
