// Paths, files and buffered I/O: building and splitting Windows paths,
// existence tests, folder search and creation, unique and copy names, the one
// way files are opened (OpenFileWithWarning tells the user why an open
// failed) and closed, a buffered line reader for text files, a buffered
// writer, singly linked string lists and a bounded text search.
//
// Paths are Windows paths in MAX_PATH buffers; '/' is accepted wherever '\'
// is and becomes '\' where a path is rebuilt. Names compare without regard to
// case unless a comment says otherwise. Everything goes through Win32.
#pragma once
#include <windows.h>
#include <stdint.h>

// A buffered reader of one text file; the caller owns the record and its buffer.
struct LineReader {
  HANDLE file;        // open for reading
  uint8_t flags;      // LINE_ENDED, LINE_REFILLED
  int32_t consumed;   // bytes taken from the file by the last call, line ends included
  int32_t bufferSize; // capacity of buffer (bytes)
  int32_t left;       // unread bytes in buffer; 0 in a new reader
  char* buffer;       // the buffer
  char* next;         // next unread byte
};
enum : uint8_t {
  LINE_ENDED = 0x01,   // the line returned last was ended by CR or LF
  LINE_REFILLED = 0x02 // the buffer was refilled during the last call
};

// A buffered writer of one file; the caller owns the record and its buffer.
struct BufferedWriter {
  HANDLE file;        // open for writing
  int32_t bufferSize; // capacity of buffer (bytes)
  int32_t space;      // free bytes in buffer; bufferSize in a new writer
  char* buffer;       // the buffer
  char* next;         // next free byte; buffer in a new writer
};

// The identity of a file, compared to tell whether a cached result is current.
struct FileStamp {
  uint32_t valid;        // 1
  uint32_t creationLow;  // creation time, FILETIME low half
  uint32_t creationHigh; // creation time, FILETIME high half
  uint32_t sizeHigh;     // file size, high 32 bits
  uint32_t sizeLow;      // file size, low 32 bits
};

// One node of a singly linked list of texts: one zero-filled allocation
// holding the node and, behind it, the text. A list is a pointer to its first
// node; null is the empty list.
struct StringListNode {
  char* text;           // points behind the node
  StringListNode* next; // null at the end
};

// Test seam: when set, GetFileStamp takes the creation time from it instead
// of from the file system (Wine keeps no creation time of its own).
extern FILETIME (*gFileCreationTimeSource)(const char* path, const WIN32_FIND_DATAA* found);

// ---- Paths ----

// Trims blanks, appends '\' unless the text ends in '\' or '/', turns every
// '/' into '\'. A text that is empty (before or after trimming) stays empty.
void AddTrailingBackslash(char* folder);

// Completes path from defaultPath (drive and folder; a name part of it counts
// as its last folder) and extension (without dot). Flags: COMPLETE_* below.
// path holds MAX_PATH characters.
void CompleteFilePath(char* path, const char* defaultPath, const char* extension, int flags);
enum {
  COMPLETE_EXTENSION = 1, // set the extension even when the path has one
  COMPLETE_FOLDER = 2,    // take the default drive and folder even when the path has them
  COMPLETE_ADD_EXTENSION = 4 // with 1: append ".ext" behind an existing extension
};

// The text after the last '\', '/' or ':' (a separator in the first position
// does not count).
const char* GetFileNamePart(const char* path);
char* GetFileNamePart(char* path);

// 1 for an existing file (not a folder), with its size (low 32 bits);
// attributes are given whenever anything is found. Trailing '\' and blanks
// are ignored.
int FileExists(const char* path, DWORD* size, DWORD* attributes);
// 1 when the path names a folder; a bare drive "X:" counts when anything is in it.
int FolderExists(const char* path);
// Creates every missing level of folder (which gets a trailing '\');
// 1 when the whole path exists afterwards.
int CreateFolderPath(char* folder);
// A folder stays; a file's path is cut to its folder. 0 when nothing is there.
int ReduceToFolder(char* path);
// An existing file: its name as spelled on disk, 1. A folder: 0. Missing: 0
// with mustExist, otherwise the name part, 1.
int ReduceToFileName(char* path, int mustExist);
// job.tif becomes the n-th (from 0) file matching job*.tif in its folder, as a
// full path; 0 when there is none.
int FindNthFile(char* pattern, int n);
// Searches folder and its subfolders depth first for the name part of
// fileName; on a match fileName becomes the full path as spelled on disk, 1.
// Without anyFolder a folder part of fileName must lie inside folder.
// folder and fileName hold MAX_PATH characters.
int FindFileInFolderTree(char* folder, char* fileName, int anyFolder);
// Numbers the path (a.tif -> a.t00 .. a.t99) until it names nothing that
// exists; with forceNumber a number is put in even when the path is free.
// 1 with the free path; 0 (path unchanged) when all 100 numbers are taken.
// bareName (MAX_PATH) receives name and extension.
int MakeUniqueFileName(char* path, char* bareName, int forceNumber);
// "Copy of name", "Copy 1 of name", ... in the same folder, the first that does
// not exist. 1 with the new path; 0 (path unchanged) when it does not fit in
// size characters or no free name is found.
int MakeCopyFileName(char* path, int size);
// 0 when FileExists says no; otherwise the file's identity.
int GetFileStamp(const char* path, FileStamp* stamp);
// Upper-cases (upper) or lower-cases the first letter or digit, with everyWord
// of every word; returns the (last) character changed.
int SetFirstLetterCase(char* text, int upper, int everyWord);
// DeleteAtom once, or with all until the atom is gone; returns the length of
// the name that remains (0 once released).
int ReleaseAtom(ATOM atom, int all);

// ---- Files ----

// Opens path for reading (shared read, existing file) or writing (exclusive,
// truncated; with openAlways opened without truncation). On failure, unless
// quiet, a warning box names the path and the error code. Returns the handle
// or INVALID_HANDLE_VALUE.
HANDLE OpenFileWithWarning(const char* path, int forWrite, int quiet, int openAlways);
// CloseHandle unless the handle is 0 or INVALID_HANDLE_VALUE.
void CloseFileHandle(HANDLE file);

// Reads the next non-empty line (CR, LF or CR LF ended; a last line without
// an end counts too) into out, which holds max bytes (the NUL included).
// Returns the line's length, 0 at the end of the file, -1 when ReadFile fails.
// A line longer than max - 1 comes in pieces (LINE_ENDED clear on all but the last).
int ReadTextLine(LineReader* reader, char* out, int max);
// Used by ReadTextLine after each refill of more than 10 bytes: gives back a
// trailing backslash escape or a lone '<' / '>' so the next buffer begins
// with the whole token.
void RewindSplitBufferEnd(LineReader* reader);

// Adds length bytes to the writer's buffer, writing the buffer out when the
// piece does not fit. With flush the held bytes and then data are written.
// 1, or 0 on a failed or short write.
int WriteBuffered(BufferedWriter* writer, const void* data, int length, int flush);

// ---- Lists and search ----

// Appends a copy of text; on allocation failure a warning box, list unchanged.
void AddStringToList(const char* text, StringListNode** list);
// Unlinks and frees the first node whose text equals text (exact case).
void RemoveStringFromList(const char* text, StringListNode** list);
// Frees every node; the list becomes empty.
void FreeStringList(StringListNode** list);

// The first place within the first length bytes of buffer where text lies
// whole (first character exact, the rest without regard to case), or null.
const char* FindTextInBuffer(const char* buffer, const char* text, int length);
char* FindTextInBuffer(char* buffer, const char* text, int length);
