// The environment index: one entry per environment file of the environment
// folder and its sub-folders, with the file's time and the printer type and
// model the file names; read from "qmmarlo.qmx" in the program folder at
// start-up, brought up to date by scanning the folders, written at shut-down.
// Also the model settings of the printer types and the environment file path.
#pragma once
#include <stdint.h>

struct StringListNode;

enum { ENVINDEX_SEEN = 0x01 };

// The fixed fields of an entry (what AddEnvironmentIndexEntry copies).
struct EnvironmentIndexFields {
  uint32_t flags;    // ENVINDEX_SEEN: seen in the current scan
  uint32_t lowDate;  // low half of the file's last-write time (FILETIME)
  uint32_t highDate; // high half of that time
  int32_t type;      // printer type named by the file, 0 when none
  int32_t model;     // model id named by the file, 0 when none
};

// One node of gEnvironmentIndex, allocated in one piece with its texts.
struct EnvironmentIndexEntry {
  char* name;  // file name in lower case without ".env"; the sort key
  char* path;  // sub-folder relative to the environment folder, or null
  EnvironmentIndexFields fields;
  EnvironmentIndexEntry* next;
};

extern EnvironmentIndexEntry* gEnvironmentIndex; // sorted by name without regard to case

void LoadEnvironmentIndex();
void SaveEnvironmentIndex();
// Full path of the index file into path (256 characters).
void GetEnvironmentIndexPath(char* path);

// Copies fields, name and path (null or empty: none) into a new node in name
// order; 0 when out of memory (reported).
int AddEnvironmentIndexEntry(const EnvironmentIndexFields* fields, const char* name, const char* path);
void RemoveEnvironmentIndexEntry(const char* name, const char* path);
void FreeEnvironmentIndex();
void RefreshEnvironmentIndex();

// Reads the printer type and model an environment file names; 0 when the
// file cannot be opened (reported).
int ReadEnvironmentPrinter(const char* envFile, EnvironmentIndexFields* fields);
void ListSubfolders(const char* folder, StringListNode** list);

int GetPrinterModel(int type);
// True when model is one of the models of printer type (types without
// models have none).
bool IsModelOfPrinter(int type, int model);
int SetPrinterModel(int type, int model);

// Turns an environment name, file name or path (256 characters, in/out) into
// the full path of its environment file.
void MakeEnvironmentFilePath(char* name);
