// PostScript and EPS header scanning (the PostScript reader of the reader
// table, SetPageSizeFromBox in JobFile.h) and the "%%Title:" reader.
#pragma once
#include <stdint.h>

struct ByteSource;

// Copies the first "%%Title:" value of the file into title (unchanged when
// there is none); 1 when found.
int ScanPostScriptTitle(ByteSource* file, char* title, int titleSize);
// Opens path and reads its title (256 characters); 0 when the file is missing or empty.
int ReadPostScriptTitle(const char* path, char* title);

// The pages a PostScript file makes, counted by running it (path: the job
// file); -1 when unknown. Installed by the interpreter host; without it a job
// that gives no page count and has no page comments counts as one page.
typedef int (*PostScriptPageCounter)(const char* path);
extern PostScriptPageCounter gPostScriptPageCounter;
