// Linearisation measurement files: measured target charts read into the
// linearisation tables.
#pragma once

// Reads the measurement file of the current settings; 1 on success.
int ReadLinearizationFile(int interactive, int readFile);
