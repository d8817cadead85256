// ripcheck's colour-file sub-commands (ripcheck_colourfiles.cpp).
#pragma once
#include <stdint.h>
#include <vector>

int RunEncipher(int argc, char** argv);
int RunDecipher(int argc, char** argv);
int RunCurveGraph(int argc, char** argv);
int RunNamedColour(int argc, char** argv);
int RunLinFile(int argc, char** argv);

// From ripcheck.cpp: a program folder's settings as start-up reads them, and
// the colour library and profile slots as start-up settles them.
bool LoadProgramFolder(const char* folder);
bool LoadRunColour(void);
// A whole file (a Unix path), at most 1 GB.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes);
// Message boxes and lines go to stderr; the string table is ripcheck's own.
void StartColourFileCommand();
// The cipher work area with buffers of bufferSize bytes, and its run table.
int SetUpCipherWorkArea(int bufferSize);
