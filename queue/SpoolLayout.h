// The spooler's layout gathering: jobs of a layout queue collect on one
// shared layout that is printed (or saved) when the queue's flush rule fires.
#pragma once
#include <windows.h>

struct LayoutItem;

// Adds a file to the gathered layout and flushes it by the rule: the item
// index, 0, -1 (does not fit) or -2 (deferred).
int FlushSpoolerLayout(const char* jobPath, const char* jobName, const char* layoutFile, int holdOff,
                       LayoutItem* item, LayoutItem* secondItem);
int RepointItemToOutput(int item, int duplicate, int temporaryOutput, const char* outputPath,
                        const char* layoutFile);
void RepointItemsToMovedFile(int item, const char* newPath);
int IsDeferredFile(const char* path);
int TakePendingLayoutFile(const char* path, int remove);
