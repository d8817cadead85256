// The spot-colour file: the named colours of the spot colour list as text
// lines, read at start-up and when the operator loads a spot-colour file, and
// written at shut-down.
#pragma once

// Mode 0 appends the file's colours to the spot colour list (the caller has
// freed the unpinned colours first); mode 1 writes the list to the file.
// 1 on success, 0 on failure.
int LoadOrSaveSpotColorFile(const char* path, int mode);
