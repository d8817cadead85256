// The printer definition list: named printers (type, model, port) kept in a
// sorted list, read from "qmmarlo.qmp" in the program folder at start-up and
// written back at shut-down; the lookups between maker names, keywords,
// model names and codes; and the selection of the current printer.
#pragma once
#include <stdint.h>

struct StringListNode;

// Printer type codes.
enum {
  PRINTER_ZELKO = 271,
  PRINTER_NOVAJET = 272,
  PRINTER_MARLO = 273,
  PRINTER_HP = 274,
  PRINTER_ROLAND = 275,
  PRINTER_MIMAKI = 276,
  PRINTER_LIGHTJET = 277,
  PRINTER_LAMBDA = 278,
  PRINTER_QUOREL = 279,
  PRINTER_VLN = 280,
  PRINTER_CMYKTIFF = 281
};

// Model codes of the families that have models (the values of NovaType,
// MarloModel, HPModel and RolandType). A Marlo model's index in the
// per-model selections is its code less MARLO_FIRST_MODEL.
enum { NOVA_CMYK_ONLY = 1342, NOVA_850C = 1343 };
enum MarloModelCode {
  MARLO_K40 = 907, MARLO_K50 = 908, MARLO_K60 = 909, MARLO_TUNDRA = 910, MARLO_K70 = 911, MARLO_K75 = 912,
  MARLO_L10 = 913, MARLO_L30 = 914, MARLO_L40 = 915, MARLO_L45 = 916, MARLO_L90 = 917,
  MARLO_FIRST_MODEL = MARLO_K40,
};
// Marlo media codes (MarloL40Media, MarloL45Media): the media list's entries
// from MARLO_MEDIA_FIRST on; MARLO_MEDIA_NONE when none is chosen.
enum { MARLO_MEDIA_FIRST = 4701, MARLO_MEDIA_NONE = 4760 };
enum { HP_1000 = 892, HP_2000 = 893, HP_3000 = 894, HP_5000 = 895, HP_OTHER = 896 };
enum { ROLAND_FJ500 = 1222, ROLAND_FJ740 = 1223, ROLAND_OTHER = 1224 };
// The ink count choice of the NovaJet and Roland settings (Nova6Color, Roland6Color).
enum { INK_COUNT_4 = 1347, INK_COUNT_6 = 1348, INK_COUNT_8 = 1349 };

// Port indexes of a definition (the LPT setting holds index + 250).
enum {
  PORT_LPT1 = 0,
  PORT_NONE = 3,
  PORT_HIGH_SPEED_1 = 4,
  PORT_HIGH_SPEED_2 = 5,
  PORT_TCPIP = 6,
  PORT_WINDOWS_FIRST = 7, // 7 + n: the n-th local Windows printer
  PORT_UNKNOWN = 17
};

// One node of gPrinterDefinitions.
struct PrinterDefinition {
  char name[128];       // definition name, at most 127 characters; the sort key
  char portName[256];   // port name as written in the file (a Windows printer name is kept whole)
  int32_t type;         // printer type code, 0 when the file names a maker this program does not know
  int32_t model;        // model id of that type, 0 when none or not known
  int32_t portIndex;    // PORT_ values
  int32_t portTested;   // 1 after a connection test of the TCP/IP printer failed
  int32_t portReachable;// 0 after a failed connection test
  int32_t ownPort;      // 1 when portNumber replaces the standard raw printing port
  int32_t portNumber;   // TCP port number
  uint8_t ipAddress[4]; // IPv4 address of the TCP/IP printer
  char makerText[64];   // the file's Printer= text when the maker is not known (written back as read)
  char modelText[128];  // the file's Model= text when the model is not known (written back as read)
  PrinterDefinition* next;
};

extern PrinterDefinition* gPrinterDefinitions; // sorted by name without regard to case

// Number of definitions of the last read that were kept although their maker
// or model is not known to this program (each reported on the messages window).
extern int gPrinterDefinitionsKeptUnknown;

void LoadPrinterDefinitionList();
void SavePrinterDefinitionList();
// Full path of the list file into path (256 characters).
void GetPrinterDefinitionListPath(char* path);

// Copies record into a new node in name order; 0 when out of memory (reported).
int AddPrinterDefinition(const PrinterDefinition* record);
void RemovePrinterDefinition(const char* name);
void FreePrinterDefinitions();
void UpdatePrinterMenuItems();

// name is in/out (128 characters): see the fallback to the job-queue combo box.
PrinterDefinition* FindPrinterDefinition(char* name);
int SelectPrinterDefinition(char* name, int warn);

int GetPrinterTypeByMaker(const char* makerName);
int GetPrinterTypeByKey(const char* keyword);
int GetModelIdByName(const char* displayName, int type);
int GetModelIdByKey(const char* keyword, int type);
int GetPortIndexByName(const char* portName, StringListNode** warnedNames);
// The name of a port index below PORT_WINDOWS_FIRST as the list file writes it
// ("LPT1" ... "none", "ECP Port #1", "ECP Port #2", "TCP/IP printer"); "" for others.
const char* GetPortNameText(int portIndex);
void FormatPrinterModelName(const PrinterDefinition* definition, char* out, int modelOnly, int size);

// Texts of the codes, for writers: empty texts when unknown.
void GetPrinterMakerName(int type, char* out, int size);
const char* GetPrinterKeyword(int type);               // "novajet" ... "cmyktiff", or null
void GetModelDisplayName(int type, int model, char* out, int size);
const char* GetModelKeyword(int type, int model);      // keyword of the environment index, or null
