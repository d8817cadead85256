// Output file name templates: the names of output, tile and layout files
// built from a template of %-codes (job name, page, rotation, plate, date,
// time, counters, a unique number).
#pragma once
#include <stdint.h>

enum { TEMPLATE_LAYOUT = 1, TEMPLATE_OUTPUT = 2, TEMPLATE_TILE = 3, TEMPLATE_SAVE_AS = 4 };

// ExpandFileNameTemplate's result when every numbered name 000-999 exists.
enum { TEMPLATE_NAMES_TAKEN = -1 };

extern int32_t gReuseAutoIncrement; // %u repeats the previous counter value
extern int32_t gPlateOfPage;        // plate being output: 1-4 C, M, Y, K; 5, 6 spots; 0 none

// Expands the template of mode into name (256 bytes, with the extension when
// one is given) and fullPath (256 bytes: folder, '\', name); folder (256
// bytes) becomes the template's own folder when it names one. Without %n: 1
// when a file named fullPath exists, else 0. With %n the first free number
// 000-999 is taken (0), or TEMPLATE_NAMES_TAKEN when none is free; in
// TEMPLATE_LAYOUT mode the expansion ends at %n and fullPath is not formed.
int ExpandFileNameTemplate(char* fullPath, char* name, char* folder, const char* extension, int mode);
