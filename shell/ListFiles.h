// Text list files of the program folder (the printer definition list and the
// environment index list): reading a whole file as its non-empty lines, and
// writing a file safely through a temporary file in the same folder that then
// replaces the old one, so that a failed write never leaves half a list; the
// header check and the save of both lists, with their message boxes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

enum { LIST_FILE_MISSING = 0, LIST_FILE_READ = 1, LIST_FILE_FAILED = -1 };

// Largest list file read (a larger file is not a list file of this program).
enum { LIST_FILE_MAX_BYTES = 4 * 1024 * 1024, LIST_LINE_MAX = 255 };

// Reads path into its non-empty lines (CR, LF or CR LF ends; each line cut to
// LIST_LINE_MAX characters). LIST_FILE_MISSING when there is no such file,
// LIST_FILE_FAILED when it cannot be opened or read or is too large.
int ReadListFileLines(const char* path, std::vector<std::string>* lines);

// Writes text to path: a temporary file beside it is written, flushed and
// moved over path. 1 on success; 0 when the temporary file cannot be created
// (openFailed set) or a write or the replacement fails; the old file is then
// left as it was.
int WriteListFileSafely(const char* path, const std::string& text, int* openFailed);

enum { LIST_SAVED = 1, LIST_SAVE_FAILED = 0, LIST_SAVE_OPEN_FAILED = -1 };

// Writes a list's file text to path (WriteListFileSafely) and reports a
// failure once: the write-error box with the path, captioned "Open" when the
// file could not be created and "Error" when writing it failed, warning icon.
// LIST_SAVED, LIST_SAVE_OPEN_FAILED or LIST_SAVE_FAILED.
int SaveListFile(const char* path, const std::string& text);

// Removes blanks and tabs at both ends of text, in place.
void TrimBlanks(std::string* text);

// Reads the record that starts at lines[*next]: count lines "key=value" with
// the keys in order, values trimmed. Returns count for a whole record; fewer
// when a line does not carry its key (the caller skips the record). Sets
// *truncated when the file ends inside a record or its last line is cut
// inside a key. *next moves past the lines read.
int ReadListRecord(const std::vector<std::string>& lines, size_t* next, const char* const* keys, int count,
                   std::string* values, bool* truncated);

// The revision of a list file's first line "<header> <revision>" (blanks
// skipped before the number); -1 when the line does not begin with header.
int ParseListHeader(const std::string& line, const char* header);

// Reads the list file path into lines (lines[0] its header line) and checks
// its first line. 1 to read its records; 0 when there is no file, or after
// reporting a file that cannot be read or is empty (the read-error box with
// the path, caption "Open") or whose first line is not header with a
// revision up to revision (box invalidTextId, caption "Error").
int ReadListFileWithHeader(const char* path, const char* header, int revision, UINT invalidTextId,
                           std::vector<std::string>* lines);
