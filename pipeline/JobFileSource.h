// Byte sources over Win32 file handles: the job file and the plate files.
#pragma once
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
