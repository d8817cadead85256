// Byte sources over Win32 file handles: the job file and the plate files.
#pragma once
#include <stdint.h>
#include "pipeline/ByteSource.h"

struct FileByteSource {
    ByteSource base;
    void* handle; // the Win32 file handle
};

// Wraps an open handle; the position is taken from the handle. 1, or 0.
int OpenFileByteSource(FileByteSource* source, void* handle);
// Opens path for reading; null when it cannot be opened. Close with CloseJobFileSource.
FileByteSource* OpenJobFileSource(const char* path);
void CloseJobFileSource(FileByteSource* source);

// The name field of a Scitex CT file (80 characters, blanks cut) into title
// (81 bytes); 1 when it is not empty.
int ReadScitexCtTitle(const char* path, char* title);
// Opens the job file into handles[0] (the other 37 entries -1), positioned at
// the job data; 0 when it cannot be opened or positioned (201 reported).
int OpenPlateFiles(intptr_t* handles, const char* path);
// Closes every open entry, sets all 38 to -1 and clears JOB_PLATE_FILES.
void ClosePlateFiles(intptr_t* handles);
