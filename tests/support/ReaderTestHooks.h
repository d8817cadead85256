// What the interim services of the reader tests record.
#pragma once
#include <string>
#include <vector>

extern std::vector<std::string> gTestMessageLines;
extern std::vector<unsigned> gTestMessageBoxes;
extern int gTestDcsPlates;
extern int gTestClassifyResult;
