// The environment index list "qmmarlo.qmx": the sorted index of environment
// files, its reader and writer, the folder scan that keeps it current, the
// reader of an environment file's printer and model, and the model settings
// of the printer types.
#include "shell/EnvironmentIndex.h"
#include "shell/ListFiles.h"
#include "shell/OwnersDeclarations.h"
#include "shell/PrinterList.h"
#include "resources/plovadlg.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

// Keeps a sorted linked list of environment files in step with the disk. LoadEnvironmentIndex
// fills the list from its text file, RefreshEnvironmentIndex scans the folders, reads the files
// whose name and time match no entry and drops the entries it did not meet, and
// SaveEnvironmentIndex writes the list out and frees it. MakeEnvironmentFilePath looks names up in
// the same list to find their sub-folder, so it needs the list to be loaded. A node and its texts
// share one heap block, so one free releases them. Apart from that, a small table ties printer
// types to their model settings and valid ranges.
EnvironmentIndexEntry* gEnvironmentIndex = nullptr;

static const char kEnvironmentIndexHeader[] = "Quillmarch environment index list. Rev.";
static const int kEnvironmentIndexRevision = 1;
// RefreshEnvironmentIndex cuts scanned names to the same length, so a long file name still
// compares equal to the entry loaded from the index file.
static const int kIndexTextMax = 127; // Name= and Path= values are cut here

static HINSTANCE TextInstance() {
  return gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr);
}

// A string-table text, or fallback when the table lacks it.
static std::string TextOr(UINT id, const char* fallback) {
  char text[256];
  if (LoadStringA(TextInstance(), id, text, sizeof text) > 0) return text;
  return fallback;
}

// Cuts the text to size - 1 characters and ends it with a zero, so size must be at least 1.
static void CopyText(char* out, const char* text, size_t size) {
  size_t length = strlen(text);
  if (length >= size) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

static std::string WithBackslash(std::string folder) {
  // An empty folder stays empty: adding a backslash would turn a relative path into one that
  // starts at the root of the drive.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

static std::string LowerCase(std::string text) {
  if (!text.empty()) CharLowerBuffA(&text[0], (DWORD)text.size());
  return text;
}

// ---- Model settings --------------------------------------------------------

int GetPrinterModel(int type) {
  // Types without models fall through to 0, which is also the model value an index entry holds
  // when there is none.
  switch (type) {
  case PRINTER_NOVAJET: return NovaType;
  case PRINTER_MARLO: return MarloModel;
  case PRINTER_HP: return HPModel;
  case PRINTER_ROLAND: return RolandType;
  }
  return 0;
}

// The printer types that have models: type, setting (a 16-bit or a 32-bit
// cell), first and last model code.
static const struct {
  int type;
  // Just one of the two pointers is set in each row, because the settings differ in width.
  // SetPrinterModel writes through whichever is not null, so a new row must fill exactly one.
  int16_t* setting16;
  int32_t* setting32;
  int first, last;
} kModelRanges[] = {
    {PRINTER_NOVAJET, &NovaType, nullptr, NOVA_CMYK_ONLY, NOVA_850C},
    {PRINTER_MARLO, nullptr, &MarloModel, MARLO_K40, MARLO_L90},
    {PRINTER_HP, &HPModel, nullptr, HP_1000, HP_OTHER},
    {PRINTER_ROLAND, nullptr, &RolandType, ROLAND_FJ500, ROLAND_OTHER},
};

bool IsModelOfPrinter(int type, int model) {
  for (const auto& range : kModelRanges)
    if (range.type == type) return model >= range.first && model <= range.last;
  return false;
}

int SetPrinterModel(int type, int model) {
  for (const auto& range : kModelRanges) {
    if (range.type != type) continue;
    // A model outside the range of its type is refused before anything is written, so the old
    // setting survives a 0 result.
    if (model < range.first || model > range.last) return 0;
    if (range.setting16) *range.setting16 = (int16_t)model;
    else *range.setting32 = model;
    return 1;
  }
  return 0;
}

// ---- The index -------------------------------------------------------------

int AddEnvironmentIndexEntry(const EnvironmentIndexFields* fields, const char* name, const char* path) {
  // An empty path is turned into null, so that "in the environment folder itself" has a single
  // form. RemoveEnvironmentIndexEntry does the same, and SamePath relies on it.
  if (path && !path[0]) path = nullptr;
  size_t nameLength = strlen(name), pathLength = path ? strlen(path) : 0;
  // One block holds the node, then the name, then the path, with a zero byte after each text. For
  // name "job1" and path "night" that is the node size plus 5 plus 6 bytes. The text pointers lead
  // into the block and must not be freed on their own.
  size_t size = sizeof(EnvironmentIndexEntry) + nameLength + 1 + (path ? pathLength + 1 : 0);
  EnvironmentIndexEntry* node = (EnvironmentIndexEntry*)calloc(1, size);
  if (!node) {
    ShowMessageBox(TextInstance(), gMainWindow, IDS_DEFINITION_MEMORY, IDS_CAPTION_MEMORY, nullptr, MB_ICONWARNING);
    return 0;
  }
  node->fields = *fields;
  node->name = (char*)(node + 1);
  memcpy(node->name, name, nameLength + 1);
  if (path) {
    node->path = node->name + nameLength + 1;
    memcpy(node->path, path, pathLength + 1);
  }
  // Walks the links rather than the nodes, so inserting at the head needs no special case. The <=
  // places a new entry behind those with an equal name, which keeps equal names in the order they
  // were added.
  EnvironmentIndexEntry** link = &gEnvironmentIndex;
  while (*link && lstrcmpiA((*link)->name, node->name) <= 0) link = &(*link)->next;
  node->next = *link;
  *link = node;
  return 1;
}

static bool SamePath(const char* a, const char* b) {
  // Two nulls are equal and a null never equals a text; only then may strcmp see both.
  if (!a || !b) return !a && !b;
  return strcmp(a, b) == 0;
}

void RemoveEnvironmentIndexEntry(const char* name, const char* path) {
  if (path && !path[0]) path = nullptr;
  for (EnvironmentIndexEntry** link = &gEnvironmentIndex; *link; link = &(*link)->next) {
    // Name and path are compared with regard to case, unlike the sort order. Only the first
    // matching entry goes, and no match is no error.
    if (strcmp((*link)->name, name) == 0 && SamePath((*link)->path, path)) {
      EnvironmentIndexEntry* node = *link;
      *link = node->next;
      free(node);
      return;
    }
  }
}

void FreeEnvironmentIndex() {
  while (gEnvironmentIndex) {
    EnvironmentIndexEntry* node = gEnvironmentIndex;
    gEnvironmentIndex = node->next;
    free(node);
  }
}

void GetEnvironmentIndexPath(char* path) {
  CopyText(path, (WithBackslash(gProgramDir) + "qmmarlo.qmx").c_str(), 256);
}

void LoadEnvironmentIndex() {
  // The old list is freed before the file is read, so a file that cannot be read leaves an empty
  // index and not a stale one.
  FreeEnvironmentIndex();
  char path[256];
  GetEnvironmentIndexPath(path);
  std::vector<std::string> lines;
  if (!ReadListFileWithHeader(path, kEnvironmentIndexHeader, kEnvironmentIndexRevision, IDS_INVALID_ENV_INDEX, &lines))
    return;
  static const char* const kKeys[6] = {"Name=", "Path=", "LowDate=", "HighDate=", "Printer=", "Model="};
  size_t next = 1;
  bool truncated = false;
  while (next < lines.size()) {
    std::string values[6];
    // A record that lacks one of the six values is dropped; the next RefreshEnvironmentIndex reads
    // that environment file again if it is still there.
    if (ReadListRecord(lines, &next, kKeys, 6, values, &truncated) < 6) continue;
    if (values[0].size() > (size_t)kIndexTextMax) values[0].resize(kIndexTextMax);
    if (values[1].size() > (size_t)kIndexTextMax) values[1].resize(kIndexTextMax);
    if (values[0].empty()) continue;
    EnvironmentIndexFields fields = {};
    fields.lowDate = (uint32_t)strtoul(values[2].c_str(), nullptr, 10);
    fields.highDate = (uint32_t)strtoul(values[3].c_str(), nullptr, 10);
    fields.type = GetPrinterTypeByKey(values[4].c_str());
    // The type has to be resolved first, since the model keyword is looked up within it.
    fields.model = GetModelIdByKey(values[5].c_str(), fields.type);
    AddEnvironmentIndexEntry(&fields, values[0].c_str(), values[1].c_str());
  }
  if (truncated) {
    char format[256], line[512];
    LoadStringA(TextInstance(), IDS_NOTE_ENV_INDEX_INCOMPLETE, format, sizeof format);
    snprintf(line, sizeof line, format, path);
    ShowMessageLine(0, line);
  }
}

// The file text of the index, field by field.
static std::string FormatEnvironmentIndex() {
  std::string text;
  char line[512];
  snprintf(line, sizeof line, "%s %d\r\n", kEnvironmentIndexHeader, kEnvironmentIndexRevision);
  text += line;
  for (const EnvironmentIndexEntry* node = gEnvironmentIndex; node; node = node->next) {
    const char* printer = GetPrinterKeyword(node->fields.type);
    const char* model = GetModelKeyword(node->fields.type, node->fields.model);
    // Names and paths are appended straight to the string, so the fixed line buffer only has to
    // hold the header and the two numbers. The key names must stay those LoadEnvironmentIndex
    // looks for.
    text += "Name=";
    text += node->name;
    text += "\r\nPath=";
    if (node->path) text += node->path;
    snprintf(line, sizeof line, "\r\nLowDate=%u\r\nHighDate=%u\r\n", node->fields.lowDate, node->fields.highDate);
    text += line;
    text += "Printer=";
    text += printer ? printer : "none";
    text += "\r\nModel=";
    text += model ? model : "none";
    text += "\r\n";
  }
  return text;
}

void SaveEnvironmentIndex() {
  char path[256];
  GetEnvironmentIndexPath(path);
  // Writing also ends the life of the list. A second call without a load in between would find it
  // empty and delete the file just written, so this belongs at shut-down.
  if (gEnvironmentIndex)
    SaveListFile(path, FormatEnvironmentIndex());
  else
    DeleteFileA(path); // an empty index leaves no file
  FreeEnvironmentIndex();
}

// ---- Environment files -----------------------------------------------------

int ReadEnvironmentPrinter(const char* envFile, EnvironmentIndexFields* fields) {
  std::vector<std::string> lines;
  if (ReadListFileLines(envFile, &lines) != LIST_FILE_READ) {
    ShowMessageBox(TextInstance(), gMainWindow, IDS_READ_ERROR, IDS_CAPTION_OPEN, envFile, MB_ICONWARNING);
    return 0;
  }
  // The two sections wanted, each with its key.
  static const struct {
    const char* section;
    const char* key;
  } kWanted[2] = {{"Printer Options", "Printer"}, {"Marlo Printer", "MarloModel"}};
  // Both start at 0, which is what the caller gets, with a result of 1, for a file that can be
  // read but has neither section.
  int type = 0, model = 0;
  bool done[2] = {false, false};
  int current = -1; // wanted section being read, -1 none
  for (const std::string& raw : lines) {
    size_t at = raw.find_first_not_of(" \t");
    if (at == std::string::npos) continue;
    const char* line = raw.c_str() + at;
    if (*line == '[') {
      line++;
      while (*line == ' ' || *line == '\t') line++;
      current = -1;
      for (int i = 0; i < 2; i++) {
        size_t length = strlen(kWanted[i].section);
        // Only the length of the wanted name is compared, so the closing bracket needs no parsing.
        // A section whose key has already been read is not entered again.
        if (!done[i] && strlen(line) >= length && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, line, (int)length,
                                                                 kWanted[i].section, (int)length) == CSTR_EQUAL)
          current = i;
      }
      continue;
    }
    if (current < 0) continue;
    size_t keyLength = strlen(kWanted[current].key);
    if (strlen(line) < keyLength || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, line, (int)keyLength,
                                                   kWanted[current].key, (int)keyLength) != CSTR_EQUAL)
      continue;
    const char* value = line + keyLength;
    while (*value == ' ' || *value == '\t' || *value == '=') value++;
    std::string text = value;
    TrimBlanks(&text);
    if (current == 0)
      type = GetPrinterTypeByKey(text.c_str());
    else
      model = GetModelIdByKey(text.c_str(), PRINTER_MARLO);
    done[current] = true;
    // The rest of the section is of no interest once its key is found; lines are skipped until the
    // next wanted header.
    current = -1;
    // Reading stops as soon as the answer is complete. A type other than PRINTER_MARLO is enough
    // by itself, while PRINTER_MARLO also waits for its model; the sections may come in either
    // order.
    if (type && (type != PRINTER_MARLO || model)) break;
  }
  fields->type = type;
  // Only type and model are written, so the time stamps the caller put into fields beforehand
  // survive. A model read for another printer type is discarded.
  fields->model = type == PRINTER_MARLO ? model : 0;
  return 1;
}

// Appends the folders below folder, as relative paths, level by level. The list doubles as the
// work queue: each folder taken from it adds its own sub-folders at the end. With A and B in the
// folder and C inside A, the list grows to A, B, A\C. Entries already in the list on entry are
// left alone and not searched.
void ListSubfolders(const char* folder, StringListNode** list) {
  std::string base = WithBackslash(folder);
  std::string pattern = TextOr(IDS_PATTERN_ALL, "*.*");
  // Walk the list from its end as it stands: the folder itself, then each new entry.
  StringListNode* at = *list;
  while (at && at->next) at = at->next;
  StringListNode* currentEntry = nullptr; // null: the folder itself
  bool first = true;
  for (;;) {
    std::string relative = currentEntry ? std::string(currentEntry->text) : std::string();
    std::string search = base + (relative.empty() ? "" : relative + "\\") + pattern;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(search.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
        std::string entry = relative.empty() ? std::string(found.cFileName) : relative + "\\" + found.cFileName;
        AddStringToList(entry.c_str(), list);
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    // Next entry: the first one appended after what was in the list before.
    StringListNode* following = first ? (at ? at->next : *list) : currentEntry->next;
    first = false;
    if (!following) break;
    currentEntry = following;
  }
}

void RefreshEnvironmentIndex() {
  // Mark and sweep: the marks are cleared here, set for files met during the scan, and entries
  // still without one are removed at the end.
  for (EnvironmentIndexEntry* node = gEnvironmentIndex; node; node = node->next) node->fields.flags &= ~ENVINDEX_SEEN;
  // The default is stored in the setting itself, not just used for this scan.
  if (!EnvironmentPath[0]) CopyText(EnvironmentPath, gProgramDir, sizeof EnvironmentPath);
  std::string pattern = TextOr(IDS_PATTERN_ENV, "*.env");
  size_t dot = pattern.find('.');
  std::string extension = LowerCase(dot == std::string::npos ? std::string(".env") : pattern.substr(dot));
  std::string base = WithBackslash(EnvironmentPath);

  StringListNode* folders = nullptr;
  ListSubfolders(EnvironmentPath, &folders);
  StringListNode* folder = nullptr;
  bool first = true;
  for (;;) {
    const char* sub = first ? nullptr : folder->text;
    std::string directory = base + (sub ? std::string(sub) + "\\" : "");
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((directory + pattern).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_TEMPORARY;
        if (found.dwFileAttributes & skip) continue;
        std::string name = LowerCase(found.cFileName);
        // Index names carry no extension: "Job1.ENV" is lowered to "job1.env" and cut to "job1",
        // the form MakeEnvironmentFilePath searches for.
        size_t cut = name.find(extension);
        if (cut != std::string::npos) name.resize(cut);
        if (name.size() > (size_t)kIndexTextMax) name.resize(kIndexTextMax);
        bool kept = false;
        for (EnvironmentIndexEntry* node = gEnvironmentIndex; node; node = node->next) {
          if (strcmp(node->name, name.c_str()) != 0) continue;
          FILETIME stored = {node->fields.lowDate, node->fields.highDate};
          // An unchanged time means the printer and model in the entry still hold, which saves
          // opening the file.
          if (FileTimesNearlyEqual(&stored, &found.ftLastWriteTime)) {
            node->fields.flags |= ENVINDEX_SEEN;
            kept = true;
            break;
          }
        }
        if (kept) continue;
        // The file is new or has changed, so its old entry goes before the file is read. If the
        // read fails, the file has no entry until a later scan succeeds.
        RemoveEnvironmentIndexEntry(name.c_str(), sub);
        EnvironmentIndexFields fields = {};
        fields.lowDate = found.ftLastWriteTime.dwLowDateTime;
        fields.highDate = found.ftLastWriteTime.dwHighDateTime;
        if (ReadEnvironmentPrinter((directory + found.cFileName).c_str(), &fields)) {
          fields.flags |= ENVINDEX_SEEN;
          AddEnvironmentIndexEntry(&fields, name.c_str(), sub);
        }
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    // The environment folder itself is scanned first, with a null sub-folder, and then the listed
    // ones; without sub-folders the loop ends after one pass.
    folder = first ? folders : folder->next;
    first = false;
    if (!folder) break;
  }
  FreeStringList(&folders);
  for (EnvironmentIndexEntry** link = &gEnvironmentIndex; *link;) {
    if ((*link)->fields.flags & ENVINDEX_SEEN) {
      // The link moves on only when the entry stays. After a removal it already points at the
      // successor.
      link = &(*link)->next;
    } else {
      EnvironmentIndexEntry* node = *link;
      *link = node->next;
      free(node);
    }
  }
}

void MakeEnvironmentFilePath(char* name) {
  // Works on a copy, since the name is first reduced and the result then written back over the
  // caller's text. "C:\old\Job1.ENV" becomes "job1"; if the index holds that name with path
  // "night", the result is the environment folder followed by "night\job1.env".
  char part[256];
  CopyText(part, name, sizeof part);
  ReduceToFileName(part, 0);
  std::string file = LowerCase(part);
  size_t cut = file.find(".env");
  if (cut != std::string::npos) file.resize(cut);
  // An empty environment folder is the program folder.
  std::string path = WithBackslash(EnvironmentPath[0] ? EnvironmentPath : gProgramDir);
  for (EnvironmentIndexEntry* node = gEnvironmentIndex; node; node = node->next) {
    // The first entry of that name decides the sub-folder. A name not in the index is placed
    // directly in the environment folder, so the path may be one for a file that does not exist
    // yet.
    if (strcmp(node->name, file.c_str()) != 0) continue;
    if (node->path) path += std::string(node->path) + "\\";
    break;
  }
  path += file + ".env";
  CopyText(name, path.c_str(), 256);
}
