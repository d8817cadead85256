// What the printer families' files share with the RTL writer: whether the
// separation files take bytes now, whether the RTL copy file takes them, and
// formatted commands through the output writer.
#pragma once
#include <stdint.h>

enum : uint8_t { ESC = 0x1B }; // the escape that starts a printer command

// The separation files are written and open (not held back until later).
int SeparationFilesOn(void);
// The RTL copy file is open and the run writes it.
int RtlCopyWanted(void);
// Formats a command (ESC passed for a %c) and writes it to the destinations
// of flags; 0 on success, 1 on failure or a text that does not fit.
int SendFamilyText(uint32_t flags, const char* format, ...);
// Writes bytes to the destinations of flags and then, when that succeeded,
// the flags let the copy have them and the separation files are written,
// to those too; 0 on success, 1 on failure.
int SendFamilyBytes(uint32_t flags, const void* data, uint32_t length);
