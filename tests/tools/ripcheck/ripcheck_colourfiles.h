// ripcheck's colour-file sub-commands (ripcheck_colourfiles.cpp).
#pragma once

int RunEncipher(int argc, char** argv);
int RunDecipher(int argc, char** argv);
int RunCurveGraph(int argc, char** argv);
// Message boxes and lines go to stderr; the string table is ripcheck's own.
void StartColourFileCommand();
// The cipher work area with buffers of bufferSize bytes, and its run table.
int SetUpCipherWorkArea(int bufferSize);
