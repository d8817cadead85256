// Pages rendered as separations: a PostScript or PDF page whose named
// colours or overprint the band device cannot give (more named colours than
// its four spot channels, a PDF's named colours, overprint) is rendered by
// the interpreter's separation device into files of one colorant each, in
// a scratch folder, at the resolution the band road would use; the files are
// read back as the plates of the job's plate set, which prints as one plate
// job: process plates to C, M, Y and K, installed extra inks to their
// channels, every other name a spot plate merged through its spot colour
// (a name the spot list lacks through its alternate CMYK).
#pragma once
#include <stdint.h>

// Whether the job's text asks for overprint anywhere: PostScript's
// setoverprint, or an overprint key set true in a PDF's graphics states.
bool JobAsksForOverprint(const char* path);

// The page's pass: the separations rendered and read back as the current
// plate set, which then prints as the job's plate job (the passes repeat).
// 0 when the separations could not be rendered or read (reported, nothing
// left in the temporary folder) or the job was stopped.
int RipSeparatedPage(char* path, char* title);

// Tests: each separation read back, one row at a time as the device wrote
// it (255 = no ink), before it becomes a plate; name as the device names its
// file ("%", "/", "\\", ":" and bytes beyond ASCII as %XX).
typedef void (*SeparatedPlateRowObserver)(const char* name, int width, int height, int row, const uint8_t* light);
extern SeparatedPlateRowObserver gSeparatedPlateRowObserver;
