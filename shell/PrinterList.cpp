// The printer definition list "qmmarlo.qmp": the sorted in-memory list, its
// reader and writer, the tables of maker names, printer keywords and models,
// and the selection of a definition as the current printer.
//
// A definition the program cannot fully interpret (a maker or a model it does
// not know) is kept with the texts it was read with, reported once on the
// messages window and written back unchanged, so that a definition made by a
// newer release survives a restart. Windows printer names are kept whole.
#include "shell/PrinterList.h"
#include "shell/ListFiles.h"
#include "shell/OwnersDeclarations.h"
#include "resources/plovadlg.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

// Reads printer definitions into one sorted linked list, looks them up by name and turns a chosen
// one into the global printer settings. Loading translates the maker, model and port texts of each
// record into codes and inserts a node; saving translates the codes back into texts. Maker and
// model texts come from the string resources, so those must be loadable before the list is read or
// written. The list owns its nodes: a pointer from FindPrinterDefinition ends when that node is
// removed or the list is freed, reloaded or saved. Selection makes its checks first and writes the
// global settings after them.
PrinterDefinition* gPrinterDefinitions = nullptr;
int gPrinterDefinitionsKeptUnknown = 0;

// The writer joins this text and the revision into the first line of the file, ending in "Rev. 1",
// and the reader is given the same two values to check. Change both sides together.
static const char kPrinterListHeader[] = "Quillmarch printer definition list. Rev.";
static const int kPrinterListRevision = 1;

// Printer keywords of the settings files, in the order the settings reader
// knows them: keyword, type code.
static const struct {
  // Matched with regard to case in both directions: GetPrinterTypeByKey goes from keyword to code,
  // GetPrinterKeyword from code to keyword. One row for each type keeps the two consistent.
  const char* keyword;
  int type;
} kPrinterKeywords[] = {
    {"novajet", PRINTER_NOVAJET}, {"hp650c", PRINTER_HP},         {"marlo", PRINTER_MARLO},
    {"mimaki", PRINTER_MIMAKI},   {"roland", PRINTER_ROLAND},     {"lightjet", PRINTER_LIGHTJET},
    {"lambda", PRINTER_LAMBDA},   {"zelko", PRINTER_ZELKO},       {"vln", PRINTER_VLN},
    {"quorel", PRINTER_QUOREL},   {"cmyktiff", PRINTER_CMYKTIFF},
};

// Models of the printer types that have a model list.
// Columns: type, model id, display name (file Model= line), short name with
// the maker, short name alone, keyword of the environment index (null: the
// model is not written there by keyword).
struct ModelRow {
  int type;
  int model;
  UINT displayId;
  UINT shortWithMakerId;
  UINT shortAloneId;
  const char* keyword;
};
// Rows of one type must stay together, because GetModelIdByKey stops at the first row of another
// type. The two NovaJet rows must also keep their order, since a number in an environment is used
// as an offset into them.
static const ModelRow kModels[] = {
    {PRINTER_NOVAJET, NOVA_CMYK_ONLY, IDS_MODEL_NOVAJET_CMYK, IDS_SHORT_NOVAJET_CMYK, IDS_MODEL_NOVAJET_CMYK, "CMYK only printers"},
    {PRINTER_NOVAJET, NOVA_850C, IDS_MODEL_NOVAJET_850C, IDS_SHORT_NOVAJET_850C, IDS_MODEL_NOVAJET_850C, "850C and similar"},
    {PRINTER_MARLO, MARLO_K40, IDS_MODEL_MARLO_K40, IDS_SHORT_MARLO_K40, IDS_SHORT_MARLO_K40, "Marlo K40"},
    {PRINTER_MARLO, MARLO_K50, IDS_MODEL_MARLO_K50, IDS_SHORT_MARLO_K50, IDS_SHORT_MARLO_K50, "Marlo K50"},
    {PRINTER_MARLO, MARLO_K60, IDS_MODEL_MARLO_K60, IDS_SHORT_MARLO_K60, IDS_SHORT_MARLO_K60, "Marlo K60"},
    {PRINTER_MARLO, MARLO_TUNDRA, IDS_MODEL_MARLO_TUNDRA, IDS_SHORT_MARLO_TUNDRA, IDS_SHORT_MARLO_TUNDRA, "Marlo Tundra"},
    {PRINTER_MARLO, MARLO_K70, IDS_MODEL_MARLO_K70, IDS_SHORT_MARLO_K70, IDS_SHORT_MARLO_K70, "Marlo K70"},
    {PRINTER_MARLO, MARLO_K75, IDS_MODEL_MARLO_K75, IDS_SHORT_MARLO_K75, IDS_SHORT_MARLO_K75, "Marlo K75"},
    {PRINTER_MARLO, MARLO_L10, IDS_MODEL_MARLO_L10, IDS_SHORT_MARLO_L10, IDS_SHORT_MARLO_L10, "Marlo L10/L15/L20/L25"},
    {PRINTER_MARLO, MARLO_L30, IDS_MODEL_MARLO_L30, IDS_SHORT_MARLO_L30, IDS_SHORT_MARLO_L30, "Marlo L30/L35"},
    {PRINTER_MARLO, MARLO_L40, IDS_MODEL_MARLO_SPL40, IDS_SHORT_MARLO_SPL40, IDS_SHORT_MARLO_SPL40, "Marlo L40"},
    {PRINTER_MARLO, MARLO_L45, IDS_MODEL_MARLO_SPL45, IDS_SHORT_MARLO_SPL45, IDS_SHORT_MARLO_SPL45, "Marlo L45"},
    {PRINTER_MARLO, MARLO_L90, IDS_MODEL_MARLO_L90, IDS_SHORT_MARLO_L90, IDS_SHORT_MARLO_L90, "Marlo L90"},
    {PRINTER_HP, HP_1000, IDS_MODEL_HP_1000, IDS_MODEL_HP_1000, IDS_MODEL_HP_1000, "1000 Series"},
    {PRINTER_HP, HP_2000, IDS_MODEL_HP_2000, IDS_MODEL_HP_2000, IDS_MODEL_HP_2000, "2000 Series"},
    {PRINTER_HP, HP_3000, IDS_MODEL_HP_3000, IDS_MODEL_HP_3000, IDS_MODEL_HP_3000, "3000 Series"},
    {PRINTER_HP, HP_5000, IDS_MODEL_HP_5000, IDS_MODEL_HP_5000, IDS_MODEL_HP_5000, "5000 Series"},
    {PRINTER_HP, HP_OTHER, IDS_MODEL_HP_OTHER, IDS_SHORT_GENERIC, IDS_SHORT_GENERIC, "Other"},
    {PRINTER_ROLAND, ROLAND_FJ500, IDS_MODEL_ROLAND_FJ500, IDS_SHORT_ROLAND_FJ500, IDS_SHORT_ROLAND_FJ500, "fj500"},
    {PRINTER_ROLAND, ROLAND_FJ740, IDS_MODEL_ROLAND_FJ740, IDS_SHORT_ROLAND_FJ740, IDS_SHORT_ROLAND_FJ740, "fj740"},
    {PRINTER_ROLAND, ROLAND_OTHER, IDS_MODEL_ROLAND_OTHER, IDS_SHORT_GENERIC, IDS_SHORT_GENERIC, "other"},
};
static const int kModelCount = sizeof kModels / sizeof kModels[0];

// Model text of a definition whose type has no model list.
static const char kNoModelText[] = "none";

// Port names the reader recognises before the Windows printers, by index;
// the first four compare without regard to case.
static const char* const kPortNames[] = {"LPT1", "LPT2", "LPT3", "none",
                                         "ECP Port #1", "ECP Port #2", "TCP/IP printer"};

// Falls back to the program's own module while gResourceInstance is not set, so texts can be
// loaded in either case.
static HINSTANCE TextInstance() {
  return gResourceInstance ? gResourceInstance : GetModuleHandleA(nullptr);
}

// Leaves an empty string for id 0 or a text that cannot be loaded, so callers can test the first
// character instead of a return value.
static void LoadText(UINT id, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (id) LoadStringA(TextInstance(), id, out, size);
}

static std::string Text(UINT id) {
  char text[512];
  LoadText(id, text, sizeof text);
  return text;
}

// Cuts a text that is too long and always ends it with a zero, except for size 0, where nothing is
// written. With size 64 at most 63 characters are kept. The two buffers must not overlap.
static void CopyText(char* out, const char* text, size_t size) {
  if (!size) return;
  size_t length = strlen(text);
  if (length >= size) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

// Separates a type without models, for which model 0 is normal, from a type with a model list, for
// which model 0 means the model was not recognised.
static bool TypeHasModelList(int type) {
  for (int i = 0; i < kModelCount; i++)
    if (kModels[i].type == type) return true;
  return false;
}

static const ModelRow* FindModelRow(int type, int model) {
  for (int i = 0; i < kModelCount; i++)
    if (kModels[i].type == type && kModels[i].model == model) return &kModels[i];
  return nullptr;
}

// ---- Lookups -------------------------------------------------------------

void GetPrinterMakerName(int type, char* out, int size) {
  // The maker strings must be numbered in the order of the type codes without gaps: 271 takes
  // IDS_MAKER_FIRST, 273 takes IDS_MAKER_FIRST + 2. A type outside the range gives an empty text.
  if (type >= PRINTER_ZELKO && type <= PRINTER_CMYKTIFF)
    LoadText(IDS_MAKER_FIRST + (type - PRINTER_ZELKO), out, size);
  else if (size > 0)
    out[0] = 0;
}

int GetPrinterTypeByMaker(const char* makerName) {
  for (int type = PRINTER_ZELKO; type <= PRINTER_CMYKTIFF; type++) {
    char maker[64];
    GetPrinterMakerName(type, maker, sizeof maker);
    // An empty maker text is skipped, so a string that failed to load cannot match an empty
    // Printer= value. The comparison is exact, including case.
    if (maker[0] && strcmp(maker, makerName) == 0) return type;
  }
  return 0;
}

int GetPrinterTypeByKey(const char* keyword) {
  for (const auto& row : kPrinterKeywords)
    if (strcmp(row.keyword, keyword) == 0) return row.type;
  return 0;
}

const char* GetPrinterKeyword(int type) {
  for (const auto& row : kPrinterKeywords)
    if (row.type == type) return row.keyword;
  return nullptr;
}

void GetModelDisplayName(int type, int model, char* out, int size) {
  const ModelRow* row = FindModelRow(type, model);
  if (row)
    LoadText(row->displayId, out, size);
  else if (size > 0)
    out[0] = 0;
}

// Compares with the display names in the string resources, the same texts GetModelDisplayName
// supplies when the list is written. Changing such a string makes existing files name an unknown
// model. Returns 0 when nothing matches.
int GetModelIdByName(const char* displayName, int type) {
  for (int i = 0; i < kModelCount; i++) {
    if (kModels[i].type != type) continue;
    char name[128];
    LoadText(kModels[i].displayId, name, sizeof name);
    if (strcmp(name, displayName) == 0) return kModels[i].model;
  }
  return 0;
}

const char* GetModelKeyword(int type, int model) {
  const ModelRow* row = FindModelRow(type, model);
  return row ? row->keyword : nullptr;
}

// Finds the first row of the type, then searches the run of rows that follows. A type without
// models, or a keyword not in the table, gives 0.
int GetModelIdByKey(const char* keyword, int type) {
  const ModelRow* first = nullptr;
  for (int i = 0; i < kModelCount; i++)
    if (kModels[i].type == type) {
      first = &kModels[i];
      break;
    }
  if (!first) return 0;
  // NovaJet environments of old releases name the model by its number 0 or 1.
  if (type == PRINTER_NOVAJET && (keyword[0] == '0' || keyword[0] == '1')) {
    // "1" becomes the keyword of the second NovaJet row and so ends as NOVA_850C; "0" ends as
    // NOVA_CMYK_ONLY. A larger number such as "10" is left as it is and compared as an ordinary
    // keyword.
    long number = strtol(keyword, nullptr, 10);
    if (number < 2) keyword = first[number].keyword;
  }
  for (const ModelRow* row = first; row < kModels + kModelCount && row->type == type; row++)
    if (strcmp(row->keyword, keyword) == 0) return row->model;
  return 0;
}

static bool FindWarnedName(StringListNode* list, const char* name) {
  for (; list; list = list->next)
    if (strcmp(list->text, name) == 0) return true;
  return false;
}

const char* GetPortNameText(int portIndex) {
  // The bounds test keeps negative values and Windows printer indexes, from 7 on, out of the
  // seven-entry table.
  return portIndex >= 0 && portIndex < PORT_WINDOWS_FIRST ? kPortNames[portIndex] : "";
}

// Turns a port name into an index: fixed names first, then the local Windows printers, otherwise
// PORT_UNKNOWN. A caller that passes null for warnedNames gets the same result without a message.
int GetPortIndexByName(const char* portName, StringListNode** warnedNames) {
  for (int i = 0; i < 7; i++) {
    bool equal = i < 4 ? lstrcmpiA(kPortNames[i], portName) == 0 : strcmp(kPortNames[i], portName) == 0;
    if (equal) return i;
  }
  // At most ten Windows printers are considered, which gives indexes 7 to 16. An eleventh would
  // get 17 and be taken for PORT_UNKNOWN.
  int count = gWindowsPrinterAtomCount > 10 ? 10 : gWindowsPrinterAtomCount;
  for (int n = 0; n < count; n++) {
    char name[256];
    if (GetAtomNameA((ATOM)(gWindowsPrinterAtoms[n] & 0xFFFF), name, sizeof name) &&
        strcmp(name, portName) == 0)
      return PORT_WINDOWS_FIRST + n;
  }
  // The name is remembered after the first message, so several definitions on the same missing
  // printer produce one warning as long as the caller passes the same list.
  if (warnedNames && !FindWarnedName(*warnedNames, portName)) {
    ShowMessageBox(TextInstance(), gMainWindow, IDS_UNKNOWN_PRINTER_PORT, IDS_CAPTION_WARNING, portName,
                   MB_ICONQUESTION);
    AddStringToList(portName, warnedNames);
  }
  return PORT_UNKNOWN;
}

// Builds "maker model" or, with modelOnly, just the short model name. A null definition means the
// current printer, taken from the global settings. The result is cut to size and is empty when the
// maker is needed but unknown.
void FormatPrinterModelName(const PrinterDefinition* definition, char* out, int modelOnly, int size) {
  if (size <= 0) return;
  out[0] = 0;
  int type = definition ? definition->type : Printer;
  int model = 0;
  if (definition) {
    model = definition->model;
  } else {
    // Each family with models keeps its current model in its own setting. Other types leave model
    // at 0, which finds no row, so just the maker name remains.
    switch (type) {
    case PRINTER_NOVAJET: model = NovaType; break;
    case PRINTER_MARLO: model = MarloModel; break;
    case PRINTER_HP: model = HPModel; break;
    case PRINTER_ROLAND: model = RolandType; break;
    }
  }
  std::string text;
  char maker[64];
  GetPrinterMakerName(type, maker, sizeof maker);
  bool hasModels = TypeHasModelList(type);
  if (!modelOnly) {
    if (!maker[0]) return;
    text = maker;
    if (hasModels) text += ' ';
  }
  const ModelRow* row = FindModelRow(type, model);
  // The short name beside a maker can differ from the one used alone; for NovaJet the table gives
  // two different strings.
  if (row) text += Text(modelOnly ? row->shortAloneId : row->shortWithMakerId);
  CopyText(out, text.c_str(), (size_t)size);
}

// ---- The list ------------------------------------------------------------

void UpdatePrinterMenuItems() {
  // May be called before the menu exists. Editing and removing need at least one definition, so
  // both items are greyed for an empty list.
  if (!gPrinterMenu) return;
  UINT state = MF_BYCOMMAND | (gPrinterDefinitions ? MF_ENABLED : MF_GRAYED);
  EnableMenuItem(gPrinterMenu, CMD_EDIT_PRINTER, state);
  EnableMenuItem(gPrinterMenu, CMD_REMOVE_PRINTER, state);
}

// Adds a node without updating the menu; 0 when out of memory (reported).
static int InsertDefinition(const PrinterDefinition* record) {
  PrinterDefinition* node = (PrinterDefinition*)calloc(1, sizeof *node);
  if (!node) {
    ShowMessageBox(TextInstance(), gMainWindow, IDS_DEFINITION_MEMORY, IDS_CAPTION_MEMORY, nullptr,
                   MB_ICONWARNING);
    return 0;
  }
  *node = *record;
  // The record is copied as raw memory, so the last byte of each text is forced to zero in case a
  // caller filled a field completely. Later comparisons and copies rely on it.
  node->name[sizeof node->name - 1] = 0;
  node->portName[sizeof node->portName - 1] = 0;
  node->makerText[sizeof node->makerText - 1] = 0;
  node->modelText[sizeof node->modelText - 1] = 0;
  // Walks the links rather than the nodes, so inserting at the head needs no special case. Because
  // equal names are passed over, a duplicate lands behind the existing one and exact lookups find
  // the older first.
  PrinterDefinition** link = &gPrinterDefinitions;
  while (*link && lstrcmpiA((*link)->name, node->name) <= 0) link = &(*link)->next;
  // Replaces the next pointer that came along with the copied record.
  node->next = *link;
  *link = node;
  return 1;
}

int AddPrinterDefinition(const PrinterDefinition* record) {
  // The menu is updated here and not in InsertDefinition, so that loading a whole list refreshes
  // it once at the end.
  if (!InsertDefinition(record)) return 0;
  UpdatePrinterMenuItems();
  return 1;
}

// Matches with regard to case, although the sort order ignores it, and removes the first match. A
// duplicate stays in the list, and an unknown name changes nothing.
void RemovePrinterDefinition(const char* name) {
  for (PrinterDefinition** link = &gPrinterDefinitions; *link; link = &(*link)->next) {
    if (strcmp((*link)->name, name) == 0) {
      PrinterDefinition* node = *link;
      *link = node->next;
      free(node);
      break;
    }
  }
  UpdatePrinterMenuItems();
}

void FreePrinterDefinitions() {
  while (gPrinterDefinitions) {
    PrinterDefinition* node = gPrinterDefinitions;
    // The head moves on before the node is freed, because the next pointer lives inside that node.
    // The list is empty afterwards; the menu is left to the caller.
    gPrinterDefinitions = node->next;
    free(node);
  }
}

PrinterDefinition* FindPrinterDefinition(char* name) {
  for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next)
    if (strcmp(node->name, name) == 0) return node;
  // When the name is not in the list, the entry selected in the job queue's combo box is tried
  // instead, provided the box exists and has at least two entries. Without a selection the first
  // entry is used.
  if (!gJobQueueCombo || SendMessageA(gJobQueueCombo, CB_GETCOUNT, 0, 0) < 2) return nullptr;
  LRESULT selected = SendMessageA(gJobQueueCombo, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) selected = 0;
  LRESULT length = SendMessageA(gJobQueueCombo, CB_GETLBTEXTLEN, selected, 0);
  // The message that fetches the text takes no buffer size, so the length is checked first: 127
  // characters and the closing zero just fit.
  if (length == CB_ERR || length >= 128) return nullptr;
  char entry[128];
  SendMessageA(gJobQueueCombo, CB_GETLBTEXT, selected, (LPARAM)entry);
  // The caller's buffer now holds the combo box entry, even if the search below finds no
  // definition. It must therefore be writable and 128 characters long.
  CopyText(name, entry, 128);
  for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next)
    if (strcmp(node->name, name) == 0) return node;
  return nullptr;
}

void GetPrinterDefinitionListPath(char* path) {
  std::string text = gProgramDir;
  // Adds a separator when the folder does not end in one. An empty folder gives the bare file
  // name, which Windows resolves against the current directory.
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  text += "qmmarlo.qmp";
  CopyText(path, text.c_str(), 256);
}

// A messages-window line from a string-table format with one or two texts.
static void ShowNote(UINT formatId, const char* first, const char* second) {
  char format[256];
  LoadText(formatId, format, sizeof format);
  char line[768];
  // The string resource is the format, so it may hold no more than two %s fields. A format with
  // one simply ignores the second text.
  snprintf(line, sizeof line, format, first, second ? second : "");
  ShowMessageLine(0, line);
}

void LoadPrinterDefinitionList() {
  FreePrinterDefinitions();
  gPrinterDefinitionsKeptUnknown = 0;
  char path[256];
  GetPrinterDefinitionListPath(path);
  std::vector<std::string> lines;
  if (!ReadListFileWithHeader(path, kPrinterListHeader, kPrinterListRevision, IDS_INVALID_PRINTER_LIST, &lines))
    return;

  static const char* const kKeys[4] = {"Name=", "Printer=", "Model=", "Port="};
  StringListNode* warnedNames = nullptr;
  size_t next = 1;
  bool truncated = false;
  while (next < lines.size()) {
    PrinterDefinition record = {};
    std::string values[4];
    // A record missing one of its four fields is skipped, and so is one with an empty name, since
    // the name is the key for every lookup.
    if (ReadListRecord(lines, &next, kKeys, 4, values, &truncated) < 4) continue;
    CopyText(record.name, values[0].c_str(), sizeof record.name);
    if (!record.name[0]) continue;
    record.type = GetPrinterTypeByMaker(values[1].c_str());
    // An unknown maker leaves type at 0 and keeps both texts, because a model cannot be looked up
    // without its type. A known maker with an unknown model leaves model at 0 and keeps the model
    // text alone.
    if (!record.type) {
      CopyText(record.makerText, values[1].c_str(), sizeof record.makerText);
      CopyText(record.modelText, values[2].c_str(), sizeof record.modelText);
    } else if (TypeHasModelList(record.type)) {
      record.model = GetModelIdByName(values[2].c_str(), record.type);
      if (!record.model) CopyText(record.modelText, values[2].c_str(), sizeof record.modelText);
    } else if (values[2] != kNoModelText) {
      CopyText(record.modelText, values[2].c_str(), sizeof record.modelText);
    }
    CopyText(record.portName, values[3].c_str(), sizeof record.portName);
    // The port text stays in the record even when the index becomes PORT_UNKNOWN, so saving does
    // not lose the name of a printer that is absent at the moment.
    record.portIndex = GetPortIndexByName(record.portName, &warnedNames);
    // With portTested still 0, this makes a TCP/IP printer count as reachable until its first test
    // at selection.
    record.portReachable = 1;
    if (!InsertDefinition(&record)) continue;
    // Notes and the counter come after the insertion, so a definition dropped for lack of memory
    // is not reported as kept.
    if (!record.type) {
      ShowNote(IDS_NOTE_UNKNOWN_MAKER, record.name, record.makerText);
      gPrinterDefinitionsKeptUnknown++;
    } else if (!record.model && TypeHasModelList(record.type)) {
      ShowNote(IDS_NOTE_UNKNOWN_MODEL, record.name, record.modelText);
      gPrinterDefinitionsKeptUnknown++;
    }
  }
  if (truncated) ShowNote(IDS_NOTE_PRINTER_LIST_INCOMPLETE, path, nullptr);
  FreeStringList(&warnedNames);
  UpdatePrinterMenuItems();
}

// The file text of the list, field by field.
static std::string FormatPrinterDefinitionList() {
  std::string text;
  char line[512];
  snprintf(line, sizeof line, "%s %d\r\n", kPrinterListHeader, kPrinterListRevision);
  text += line;
  for (const PrinterDefinition* node = gPrinterDefinitions; node; node = node->next) {
    char maker[64], model[128];
    if (node->type) {
      GetPrinterMakerName(node->type, maker, sizeof maker);
    } else {
      CopyText(maker, node->makerText, sizeof maker);
    }
    // A kept model text comes before the model code, since it is filled when the code could not
    // express what the file said. Otherwise a type with models gets its display name, and a type
    // such as PRINTER_VLN gets "none".
    if (node->modelText[0])
      CopyText(model, node->modelText, sizeof model);
    else if (TypeHasModelList(node->type))
      GetModelDisplayName(node->type, node->model, model, sizeof model);
    else
      CopyText(model, kNoModelText, sizeof model);
    text += "Name=";
    text += node->name;
    text += "\r\nPrinter=";
    text += maker;
    text += "\r\nModel=";
    text += model;
    text += "\r\nPort=";
    text += node->portName;
    text += "\r\n";
  }
  return text;
}

void SavePrinterDefinitionList() {
  char path[256];
  GetPrinterDefinitionListPath(path);
  if (!gPrinterDefinitions) {
    // An empty list removes the file; an old one left in place would bring the deleted definitions
    // back at the next load.
    DeleteFileA(path);
    return;
  }
  // If the file cannot be opened, the nodes stay in memory. After any other result the list is
  // freed, so later lookups find nothing until it is loaded again.
  if (SaveListFile(path, FormatPrinterDefinitionList()) == LIST_SAVE_OPEN_FAILED) return; // the list stays as it is
  FreePrinterDefinitions();
}

// ---- Selection -----------------------------------------------------------

// Checks the TCP/IP printer of a definition; 0 when it must not be selected.
static int CheckTcpIpDefinition(PrinterDefinition* definition, int warn) {
  // A printer that failed its connection test is refused at once, with no second test and no
  // message, for as long as the node keeps these marks.
  if (definition->portTested == 1 && definition->portReachable == 0) return 0;
  char address[32];
  ConvertIpAddressText(address, definition->ipAddress, 0);
  uint16_t cells[4];
  UINT failure = 0;
  // The octets themselves are not used here; the call serves as a validity check that spares an
  // invalid address the connection attempt.
  if (!SplitIpAddressOctets(cells, definition->ipAddress)) {
    failure = IDS_INVALID_IP_ADDRESS;
  } else if (!definition->portTested) {
    HCURSOR previous = SetCursor(gWaitCursor);
    int connected = TestTcpIpPort(address, definition->ownPort, definition->portNumber, 2);
    SetCursor(previous);
    // A failure is stored in the node, a success is not, so a reachable printer is tested again at
    // its next selection.
    if (!connected) {
      definition->portTested = 1;
      definition->portReachable = 0;
      failure = IDS_IP_NOT_CONNECTED;
    }
  }
  if (!failure) return 1;
  ShowMessageBox(TextInstance(), gMainWindow, failure, IDS_CAPTION_ERROR, address, MB_ICONWARNING);
  // With warn 0 the user has seen the error and selection goes on; with warn set a second message
  // follows and the selection is refused.
  if (!warn) return 1;
  ShowMessageBox(TextInstance(), gMainWindow, IDS_PRINTER_NOT_RESTORED, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
  return 0;
}

// Makes a definition the current printer and returns 1, or returns 0 when it is refused. An empty
// or unfound name selects the default: a Marlo L40 on port "none". FindPrinterDefinition may
// overwrite name.
int SelectPrinterDefinition(char* name, int warn) {
  PrinterDefinition* definition = (name && name[0]) ? FindPrinterDefinition(name) : nullptr;
  int portIndex = definition ? definition->portIndex : PORT_NONE;
  int type = definition ? definition->type : PRINTER_MARLO;
  if (definition && !type) {
    // Kept from a newer release: this program cannot drive it.
    ShowNote(IDS_NOTE_UNKNOWN_PRINTER_SELECTED, definition->name, nullptr);
    if (warn)
      ShowMessageBox(TextInstance(), gMainWindow, IDS_PRINTER_NOT_RESTORED, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
    return 0;
  }
  if (definition && portIndex == PORT_TCPIP && !CheckTcpIpDefinition(definition, warn)) return 0;
  if (definition && portIndex >= PORT_WINDOWS_FIRST && portIndex < PORT_UNKNOWN) {
    StringListNode* warnedNames = nullptr;
    // The stored index is a position among the Windows printers, which may have changed since the
    // list was read, so the name is looked up again. A fresh warning list lets a missing printer
    // be reported each time. With warn 0 the old index stays in use.
    int now = GetPortIndexByName(definition->portName, &warnedNames);
    FreeStringList(&warnedNames);
    if (now == PORT_UNKNOWN && warn) {
      ShowMessageBox(TextInstance(), gMainWindow, IDS_PRINTER_NOT_RESTORED, IDS_CAPTION_ERROR, nullptr, MB_ICONWARNING);
      return 0;
    }
    if (now != PORT_UNKNOWN) portIndex = definition->portIndex = now;
  }

  // The checks that can refuse are over at this point, so a refused definition leaves the current
  // printer settings untouched.
  Printer = (int16_t)type;
  // LPT1 gives 250, "none" gives 253, the TCP/IP printer 256 and the first Windows printer 257.
  LPT = (int16_t)(portIndex + 250);
  if (portIndex == PORT_TCPIP) {
    IPNo91001 = (int16_t)definition->ownPort;
    IPPort1 = definition->portNumber;
    memcpy(IPAddress1, definition->ipAddress, 4);
    LoadTcpIpPortSettings(1);
  }
  // Model 0 means none or not recognised; in the cases below it leaves the family's present model
  // setting as it was.
  int model = definition ? definition->model : 0;
  switch (type) {
  case PRINTER_NOVAJET:
    if (model) NovaType = (int16_t)model;
    break;
  case PRINTER_MARLO:
    // Three cases: the definition's model, the present MarloModel if that model is unknown, and
    // MARLO_L40 when there is no definition. The value is set before the Marlo settings are
    // exchanged.
    MarloModel = (int16_t)(definition ? (model ? model : MarloModel) : MARLO_L40);
    ExchangeMarloSettings(1);
    break;
  case PRINTER_HP:
    if (model) HPModel = (int16_t)model;
    break;
  case PRINTER_ROLAND:
    if (model) RolandType = (int16_t)model;
    ExchangeRolandSettings(1);
    break;
  }
  // Comes last, when type, port and model all describe the new printer.
  FollowSelectedPrinter();
  return 1;
}
