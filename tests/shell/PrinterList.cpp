// The printer definition list: the file read and written back byte for byte,
// definitions of unknown makers and models kept, long Windows printer names
// kept whole, broken files refused with a message, safe writing, lookups and
// the selection of the current printer.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>
#include "ListTestFolder.h"
#include "support/LineRecorder.h"
#include "resources/plovadlg.h"
#include "shell/OwnersDeclarations.h"
#include "shell/PrinterList.h"

// Drives the printer definition list through real files and checks the list, the messages and the
// bytes on disk. A typical test makes a program folder, writes qmmarlo.qmp from kHeader and
// Record, loads it, looks at the nodes through Nth and ListLength, then saves or frees the list.
// Load and save take no path, so the folder has to be made first. The list, the printer atoms and
// the current printer are globals that outlive a test, which is why lists are freed and atoms
// released. MessageBoxRecorder collects message boxes and LineRecorder the lines for the messages
// window.
static const char kHeader[] = "Quillmarch printer definition list. Rev. 1\r\n";

// Builds one definition with its keys in the order the reader expects; another key in one of these
// places drops the record. The truncation test relies on the exact length of this text to find its
// cutting points.
static std::string Record(const char* name, const char* maker, const char* model, const char* port) {
  return std::string("Name=") + name + "\r\nPrinter=" + maker + "\r\nModel=" + model + "\r\nPort=" + port + "\r\n";
}

// The full name has 42 characters. With its 31-character prefix listed as a second printer, a
// lookup or a stored name cut at 31 would pick the wrong one.
static const char kLongPrinter[] = "Proofing room large format printer 44 inch";
static const char kLongPrefix[] = "Proofing room large format prin"; // its first 31 characters

// Two local Windows printers: the long name and its 31-character prefix.
struct WindowsPrinters {
  // The slot decides the port index: slot 0 becomes port 7 and slot 1 port 8. The printers must be
  // in place before a list is loaded, because port names are resolved while reading.
  WindowsPrinters() {
    gWindowsPrinterAtoms[0] = AddAtomA(kLongPrinter);
    gWindowsPrinterAtoms[1] = AddAtomA(kLongPrefix);
    gWindowsPrinterAtomCount = 2;
  }
  // Releases whatever atoms the slots hold now, so a test may replace one as long as it releases
  // the old atom itself.
  ~WindowsPrinters() {
    DeleteAtom((ATOM)gWindowsPrinterAtoms[0]);
    DeleteAtom((ATOM)gWindowsPrinterAtoms[1]);
    gWindowsPrinterAtomCount = 0;
  }
};

// Counts from 0 and gives null past the end. Callers use the result unchecked, so they establish
// the list length first.
static PrinterDefinition* Nth(int n) {
  PrinterDefinition* node = gPrinterDefinitions;
  while (node && n--) node = node->next;
  return node;
}

static int ListLength() {
  int n = 0;
  for (PrinterDefinition* node = gPrinterDefinitions; node; node = node->next) n++;
  return n;
}

TEST_CASE("printer list fixture is read and written back byte for byte") {
  std::string folder = MakeProgramFolder("qmp_roundtrip");
  WindowsPrinters printers;
  MessageBoxRecorder recording;
  // The records stand in name order, ignoring case, because the list is kept sorted and would
  // otherwise be written back in another order. Spellings such as "lpt1" and "none" must come back
  // as they were, so the port text is kept beside its index.
  std::string fixture = std::string(kHeader) +
                        Record("Alpha", "Marlo", "Marlo SPL40", "none") +
                        Record("alpha2", "HP", "5000 series", "lpt1") +
                        Record("beta", "ENCAD", "850C and similar", "TCP/IP printer") +
                        Record("Future", "Roland", "FJ-900 (new model)", "ECP Port #2") +
                        Record("Marlo big", "Marlo", "Marlo L90", "LPT3") +
                        Record("Photo", "Lambda", "none", kLongPrinter) +
                        Record("Plotter", "Plotmaker 9000", "Wide", "LPT2") +
                        Record("Roll", "Roland", "Other models (4 and 6 color only)", "ECP Port #1");
  WriteFileContents(folder + "qmmarlo.qmp", fixture);
  LineRecorder lines;
  LoadPrinterDefinitionList();
  // Unknown makers and models are announced as message lines, not as boxes that would need an
  // answer.
  CHECK(recording.boxes.empty());
  REQUIRE(ListLength() == 8);
  // The two definitions this version cannot interpret are kept and named on the messages window.
  REQUIRE(lines.lines.size() == 2);
  CHECK(lines.lines[0].text ==
        "Printer definition \"Future\": the printer model \"FJ-900 (new model)\" is not known to this version; "
        "the definition is kept unchanged.");
  CHECK(lines.lines[1].text.find("\"Plotter\": the printer \"Plotmaker 9000\"") != std::string::npos);

  struct Expected {
    const char* name;
    int type, model, portIndex;
  } expected[] = {
      {"Alpha", PRINTER_MARLO, MARLO_L40, PORT_NONE},
      {"alpha2", PRINTER_HP, HP_5000, PORT_LPT1},
      {"beta", PRINTER_NOVAJET, NOVA_850C, PORT_TCPIP},
      {"Future", PRINTER_ROLAND, 0, PORT_HIGH_SPEED_2}, // model unknown: kept
      {"Marlo big", PRINTER_MARLO, MARLO_L90, 2},
      {"Photo", PRINTER_LAMBDA, 0, PORT_WINDOWS_FIRST}, // the long name, not its prefix (index 8)
      {"Plotter", 0, 0, 1},                              // maker unknown: kept
      {"Roll", PRINTER_ROLAND, ROLAND_OTHER, PORT_HIGH_SPEED_1},
  };
  for (int i = 0; i < 8; i++) {
    INFO(expected[i].name);
    PrinterDefinition* node = Nth(i);
    CHECK(std::string(node->name) == expected[i].name);
    CHECK(node->type == expected[i].type);
    CHECK(node->model == expected[i].model);
    CHECK(node->portIndex == expected[i].portIndex);
  }
  CHECK(std::string(Nth(5)->portName) == kLongPrinter);
  CHECK(gPrinterDefinitionsKeptUnknown == 2);

  // A successful save also empties the list, so nodes obtained through Nth must not be used after
  // it. When the file cannot be created, the list stays.
  SavePrinterDefinitionList();
  CHECK(gPrinterDefinitions == nullptr);
  CHECK(ReadFileContents(folder + "qmmarlo.qmp") == fixture);
  CHECK(ListFolder(folder) == std::vector<std::string>{"qmmarlo.qmp"}); // no temporary file left
}

// The message depends on how far reading gets: a first line that is not the expected header means
// an invalid list, while a file without any text line is a read error. Either way the list stays
// empty and the box names the full path. The garbage row gives its length of 18 because a plain
// literal would end at the first zero byte.
TEST_CASE("printer list files that are not lists are refused with a message") {
  std::string folder = MakeProgramFolder("qmp_broken");
  struct Case {
    const char* what;
    std::string text;
    UINT message;
  } cases[] = {
      {"revision 2", "Quillmarch printer definition list. Rev. 2\r\n" + Record("A", "HP", "other", "LPT1"),
       IDS_INVALID_PRINTER_LIST},
      {"other header", "Quillmarch environment index list. Rev. 1\r\n", IDS_INVALID_PRINTER_LIST},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), IDS_INVALID_PRINTER_LIST},
      {"empty file", "", IDS_READ_ERROR},
      {"only line ends", "\r\n\r\n\n", IDS_READ_ERROR},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    MessageBoxRecorder recording;
    WriteFileContents(folder + "qmmarlo.qmp", c.text);
    LoadPrinterDefinitionList();
    CHECK(gPrinterDefinitions == nullptr);
    REQUIRE(recording.boxes.size() == 1);
    CHECK(recording.boxes[0].textId == c.message);
    CHECK(recording.boxes[0].extraText == folder + "qmmarlo.qmp");
  }
}

TEST_CASE("printer list of revision 0 is read and a missing file gives an empty list silently") {
  std::string folder = MakeProgramFolder("qmp_rev0");
  MessageBoxRecorder recording;
  // Runs before the file exists, which is the missing-file case. The file written next has "Rev.0"
  // without a blank, unlike kHeader.
  LoadPrinterDefinitionList();
  CHECK(gPrinterDefinitions == nullptr);
  WriteFileContents(folder + "qmmarlo.qmp", "Quillmarch printer definition list. Rev.0\r\n" + Record("A", "HP", "other", "LPT1"));
  LoadPrinterDefinitionList();
  CHECK(ListLength() == 1);
  CHECK(recording.boxes.empty());
  FreePrinterDefinitions();
}

TEST_CASE("truncated printer list keeps the complete definitions") {
  std::string folder = MakeProgramFolder("qmp_truncated");
  MessageBoxRecorder recording;
  std::string full = std::string(kHeader) + Record("A", "HP", "other", "LPT1") + Record("B", "HP", "other", "LPT2");
  // Cut the file at every length past the first record: never a crash, A always kept.
  size_t firstEnd = strlen(kHeader) + Record("A", "HP", "other", "LPT1").size();
  for (size_t length = firstEnd; length < full.size(); length += 3) {
    INFO(length);
    LineRecorder lines;
    WriteFileContents(folder + "qmmarlo.qmp", full.substr(0, length));
    LoadPrinterDefinitionList();
    REQUIRE(gPrinterDefinitions);
    CHECK(std::string(gPrinterDefinitions->name) == "A");
    // A cut inside the last key's value cannot be seen; any other cut is reported.
    bool cutInPortValue = length > full.rfind("Port=") + 5;
    if (!cutInPortValue && length > firstEnd) {
      REQUIRE(lines.lines.size() == 1);
      CHECK(lines.lines[0].text.find("ends in an incomplete definition") != std::string::npos);
    }
  }
  // A port name cut short is an unknown port; nothing else is reported by a box.
  CHECK(recording.boxes.size() == (size_t)CountBoxes(recording, IDS_UNKNOWN_PRINTER_PORT));
  FreePrinterDefinitions();
}

// Reading picks up again at the next "Name=", so "Good" survives the broken record before it. The
// last record has an empty name and is not added either, which leaves one definition.
TEST_CASE("records with a wrong key are dropped and the next record is read") {
  std::string folder = MakeProgramFolder("qmp_wrongkey");
  MessageBoxRecorder recording;
  WriteFileContents(folder + "qmmarlo.qmp", std::string(kHeader) + "Name=Broken\r\nMaker=HP\r\n" +
                                            Record("Good", "HP", "other", "LPT1") + Record("", "HP", "other", "LPT1"));
  LoadPrinterDefinitionList();
  REQUIRE(ListLength() == 1);
  CHECK(std::string(gPrinterDefinitions->name) == "Good");
  FreePrinterDefinitions();
}

// A and B share "COM9" and cause one box, C's "Lpt9" causes the second. The definitions stay in
// the list with PORT_UNKNOWN, and the save writes their port text as it was read.
TEST_CASE("each unknown port name is reported once per read and kept") {
  std::string folder = MakeProgramFolder("qmp_ports");
  MessageBoxRecorder recording;
  WriteFileContents(folder + "qmmarlo.qmp", std::string(kHeader) + Record("A", "HP", "other", "COM9") +
                                            Record("B", "HP", "other", "COM9") + Record("C", "HP", "other", "Lpt9"));
  LoadPrinterDefinitionList();
  REQUIRE(ListLength() == 3);
  CHECK(CountBoxes(recording, IDS_UNKNOWN_PRINTER_PORT) == 2);
  CHECK(recording.boxes[0].extraText == "COM9");
  CHECK(recording.boxes[0].captionId == IDS_CAPTION_WARNING);
  for (int i = 0; i < 3; i++) CHECK(Nth(i)->portIndex == PORT_UNKNOWN);
  SavePrinterDefinitionList();
  CHECK(ReadFileContents(folder + "qmmarlo.qmp").find("Port=Lpt9\r\n") != std::string::npos);
}

// LPT names and "NONE" match in any case, but "ecp port #2" misses "ECP Port #2" and gives 17, the
// answer for a name without a port. Windows printers follow from 7 in slot order, so the long name
// is 7 and its prefix 8.
TEST_CASE("port names map to port indexes") {
  WindowsPrinters printers;
  struct {
    const char* name;
    int index;
  } cases[] = {
      {"LPT1", 0}, {"lpt1", 0}, {"Lpt3", 2}, {"NONE", 3}, {"ECP Port #1", 4}, {"ECP Port #2", 5},
      {"ecp port #2", 17}, {"TCP/IP printer", 6}, {kLongPrinter, 7}, {kLongPrefix, 8}, {"LPT4", 17},
  };
  for (const auto& c : cases) {
    INFO(c.name);
    CHECK(GetPortIndexByName(c.name, nullptr) == c.index);
  }
}

// Sorting ignores case while lookup does not: "alpha2" is found, "ALPHA2" is not. One record is
// reused for the four additions, so the list has to hold copies of it.
TEST_CASE("definitions are kept in name order and found by exact name") {
  MakeProgramFolder("qmp_order");
  MessageBoxRecorder recording;
  PrinterDefinition record = {};
  record.type = PRINTER_HP;
  record.model = HP_1000;
  for (const char* name : {"beta", "Alpha", "alpha2", "alpha"}) {
    strcpy(record.name, name);
    REQUIRE(AddPrinterDefinition(&record));
  }
  const char* order[] = {"Alpha", "alpha", "alpha2", "beta"}; // equal names: later ones go after
  for (int i = 0; i < 4; i++) CHECK(std::string(Nth(i)->name) == order[i]);
  // A writable buffer, not a literal: FindPrinterDefinition can replace the name with the one
  // selected in the job queue.
  char name[128] = "ALPHA2";
  CHECK(FindPrinterDefinition(name) == nullptr);
  strcpy(name, "alpha2");
  CHECK(FindPrinterDefinition(name) == Nth(2));
  RemovePrinterDefinition("alpha");
  CHECK(ListLength() == 3);
  CHECK(std::string(Nth(1)->name) == "alpha2");
  FreePrinterDefinitions();
}

// A file with a header and no definitions is removed, not rewritten. The list is freed first
// because it may still hold entries from an earlier test.
TEST_CASE("saving an empty printer list deletes the file") {
  std::string folder = MakeProgramFolder("qmp_empty");
  FreePrinterDefinitions();
  WriteFileContents(folder + "qmmarlo.qmp", kHeader);
  SavePrinterDefinitionList();
  CHECK_FALSE(PathExists(folder + "qmmarlo.qmp"));
}

// Catch runs the body again for each section, so both start with a new recorder and record. The
// caption tells the failures apart: one when the file cannot be opened for writing, another when
// the old file cannot be replaced.
TEST_CASE("a printer list that cannot be written keeps the old file and reports it") {
  std::string folder = MakeProgramFolder("qmp_unwritable");
  MessageBoxRecorder recording;
  PrinterDefinition record = {};
  strcpy(record.name, "A");
  record.type = PRINTER_HP;
  record.model = HP_1000;
  strcpy(record.portName, "LPT1");

  SECTION("missing folder: the list stays") {
    strcpy(gProgramDir, (folder + "missing\\").c_str());
    AddPrinterDefinition(&record);
    SavePrinterDefinitionList();
    REQUIRE(recording.boxes.size() == 1);
    CHECK(recording.boxes[0].textId == IDS_WRITE_ERROR);
    CHECK(recording.boxes[0].captionId == IDS_CAPTION_OPEN);
    CHECK(gPrinterDefinitions != nullptr);
    FreePrinterDefinitions();
  }
  SECTION("the list file cannot be replaced: nothing half-written, no temporary file") {
    CreateDirectoryA((folder + "qmmarlo.qmp").c_str(), nullptr); // a folder where the file goes
    AddPrinterDefinition(&record);
    SavePrinterDefinitionList();
    REQUIRE(recording.boxes.size() == 1);
    CHECK(recording.boxes[0].textId == IDS_WRITE_ERROR);
    CHECK(recording.boxes[0].captionId == IDS_CAPTION_ERROR);
    CHECK(ListFolder(folder).empty());
    RemoveDirectoryA((folder + "qmmarlo.qmp").c_str());
  }
}

// Maker names and keys are separate vocabularies, and both are case-sensitive. A model is looked
// up within its printer type, so "Marlo SPL45" gives 0 under HP. 0 stands both for an unknown name
// and for a printer without a model, as with Lambda. A key must match in full: "1" is a NovaJet
// model, "12" is not.
TEST_CASE("maker names, keywords and model names map to codes") {
  CHECK(GetPrinterTypeByMaker("Marlo") == PRINTER_MARLO);
  CHECK(GetPrinterTypeByMaker("CMYK TIFF Printer") == PRINTER_CMYKTIFF);
  CHECK(GetPrinterTypeByMaker("marlo") == 0);
  CHECK(GetPrinterTypeByKey("hp650c") == PRINTER_HP);
  CHECK(GetPrinterTypeByKey("HP650C") == 0);
  CHECK(GetModelIdByName("Marlo SPL45", PRINTER_MARLO) == MARLO_L45);
  CHECK(GetModelIdByName("Marlo SPL45", PRINTER_HP) == 0);
  CHECK(GetModelIdByName("none", PRINTER_LAMBDA) == 0);
  CHECK(GetModelIdByKey("Marlo Tundra", PRINTER_MARLO) == MARLO_TUNDRA);
  CHECK(GetModelIdByKey("fj740", PRINTER_ROLAND) == ROLAND_FJ740);
  CHECK(GetModelIdByKey("0", PRINTER_NOVAJET) == NOVA_CMYK_ONLY);
  CHECK(GetModelIdByKey("1", PRINTER_NOVAJET) == NOVA_850C);
  CHECK(GetModelIdByKey("12", PRINTER_NOVAJET) == 0);
}

// With modelOnly set the maker is left out. "Marlo SPL40" shows that a maker already in the model
// name is not put in front again. A known type without a model may keep a blank at the end, as in
// "HP ", and type 0 gives an empty text.
TEST_CASE("printer display names") {
  struct {
    int type, model, modelOnly;
    const char* text;
  } cases[] = {
      {PRINTER_NOVAJET, NOVA_CMYK_ONLY, 0, "ENCAD CMYK printer"},
      {PRINTER_NOVAJET, NOVA_CMYK_ONLY, 1, "CMYK only printers"},
      {PRINTER_MARLO, MARLO_L40, 0, "Marlo SPL40"},
      {PRINTER_HP, HP_OTHER, 0, "HP generic printer"},
      {PRINTER_ROLAND, ROLAND_FJ500, 1, "FJ-500/400"},
      {PRINTER_LAMBDA, 0, 0, "Lambda"},
      {PRINTER_HP, 0, 0, "HP "},
      {0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    PrinterDefinition definition = {};
    definition.type = c.type;
    definition.model = c.model;
    char out[64];
    FormatPrinterModelName(&definition, out, c.modelOnly, sizeof out);
    CHECK(std::string(out) == c.text);
  }
  PrinterDefinition definition = {};
  definition.type = PRINTER_ROLAND;
  definition.model = ROLAND_FJ740;
  // Seven characters and the terminator fill the 8 bytes, so the text stops after "Roland ".
  char small[8];
  FormatPrinterModelName(&definition, small, 0, sizeof small);
  CHECK(std::string(small) == "Roland ");
}

// LPT is 250 plus the port index: LPT2 has index 1 and gives 251, TCP/IP has 6 and gives 256. The
// steps build on each other, since a refused selection must leave the printer chosen before it.
TEST_CASE("selecting a printer definition makes it the current printer") {
  std::string folder = MakeProgramFolder("qmp_select");
  WindowsPrinters printers;
  MessageBoxRecorder recording;
  WriteFileContents(folder + "qmmarlo.qmp", std::string(kHeader) + Record("Big HP", "HP", "3000 series", "LPT2") +
                                            Record("Net", "ENCAD", "850C and similar", "TCP/IP printer") +
                                            Record("Photo", "Lambda", "none", kLongPrinter) +
                                            Record("Plotter", "Plotmaker 9000", "Wide", "LPT2"));
  LoadPrinterDefinitionList();

  char name[128] = "Big HP";
  CHECK(SelectPrinterDefinition(name, 1) == 1);
  CHECK(Printer == PRINTER_HP);
  CHECK(LPT == 251);
  CHECK(HPModel == HP_3000);

  strcpy(name, "Photo");
  CHECK(SelectPrinterDefinition(name, 1) == 1);
  CHECK(Printer == PRINTER_LAMBDA);
  CHECK(LPT == 250 + PORT_WINDOWS_FIRST);

  // An empty name selects the default, a Marlo L40 without a port: 250 + 3 = 253.
  name[0] = 0;
  CHECK(SelectPrinterDefinition(name, 1) == 1);
  CHECK(Printer == PRINTER_MARLO);
  CHECK(LPT == 253);
  CHECK(MarloModel == MARLO_L40);

  strcpy(name, "Plotter"); // kept from a newer release: cannot be driven
  CHECK(SelectPrinterDefinition(name, 1) == 0);
  CHECK(Printer == PRINTER_MARLO);

  recording.boxes.clear();
  strcpy(name, "Net"); // address 0.0.0.0 after a read: invalid
  // With 0 as the second argument the bad address is reported but the printer is still selected.
  // With 1, as below, the selection is refused and a second box says that the printer was not
  // restored.
  CHECK(SelectPrinterDefinition(name, 0) == 1);
  CHECK(CountBoxes(recording, IDS_INVALID_IP_ADDRESS) == 1);
  CHECK(Printer == PRINTER_NOVAJET);
  CHECK(NovaType == NOVA_850C);
  CHECK(LPT == 256);
  recording.boxes.clear();
  CHECK(SelectPrinterDefinition(name, 1) == 0);
  CHECK(CountBoxes(recording, IDS_INVALID_IP_ADDRESS) == 1);
  CHECK(CountBoxes(recording, IDS_PRINTER_NOT_RESTORED) == 1);

  SECTION("a failed connection test refuses the definition from then on, silently") {
    // name still holds "Net" from the steps above. The address was read as zeros, so setting the
    // first and last byte is enough for 127.0.0.1.
    PrinterDefinition* net = FindPrinterDefinition(name);
    // The local host on port 1, where nothing listens: the connection is refused at once.
    net->ipAddress[0] = 127, net->ipAddress[3] = 1;
    net->ownPort = 1;
    net->portNumber = 1;
    recording.boxes.clear();
    CHECK(SelectPrinterDefinition(name, 1) == 0);
    CHECK(CountBoxes(recording, IDS_IP_NOT_CONNECTED) == 1);
    CHECK(recording.boxes[0].extraText == "127.0.0.1");
    // The outcome of the test is stored in the definition. The second selection relies on it and
    // fails without a new box.
    CHECK(net->portTested == 1);
    CHECK(net->portReachable == 0);
    recording.boxes.clear();
    CHECK(SelectPrinterDefinition(name, 1) == 0);
    CHECK(recording.boxes.empty());
  }
  SECTION("a Windows printer that went away cannot be restored") {
    // The old atom is released before its slot is reused. "Photo" could be selected above, but its
    // port name now matches no listed printer.
    DeleteAtom((ATOM)gWindowsPrinterAtoms[0]);
    gWindowsPrinterAtoms[0] = AddAtomA("Another printer");
    strcpy(name, "Photo");
    recording.boxes.clear();
    CHECK(SelectPrinterDefinition(name, 1) == 0);
    CHECK(CountBoxes(recording, IDS_UNKNOWN_PRINTER_PORT) == 1);
    CHECK(CountBoxes(recording, IDS_PRINTER_NOT_RESTORED) == 1);
  }
  FreePrinterDefinitions();
}

// The fallback needs at least two entries in the combo box. It also writes the name it chose into
// the caller's buffer, so the caller learns which definition it got.
TEST_CASE("a name not in the list falls back to the job queue's printer selection") {
  MakeProgramFolder("qmp_combo");
  PrinterDefinition record = {};
  record.type = PRINTER_HP;
  record.model = HP_1000;
  for (const char* name : {"Left", "Right"}) {
    strcpy(record.name, name);
    AddPrinterDefinition(&record);
  }
  HWND combo = CreateWindowA("COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  REQUIRE(combo);
  gJobQueueCombo = combo;
  char name[128] = "Gone";
  SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Left");
  CHECK(FindPrinterDefinition(name) == nullptr); // one entry: no fallback
  CHECK(std::string(name) == "Gone");
  SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Right");
  CHECK(FindPrinterDefinition(name) == gPrinterDefinitions); // nothing selected: the first entry
  CHECK(std::string(name) == "Left");
  // Without CBS_SORT the entries keep the order in which they were added, so index 1 is "Right".
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  // The lookup before this one left "Left" in the buffer, which would be found directly and bypass
  // the fallback.
  strcpy(name, "Gone");
  CHECK(FindPrinterDefinition(name) == gPrinterDefinitions->next);
  CHECK(std::string(name) == "Right");
  // Cleared before the window is destroyed, so that no later lookup asks a dead handle.
  gJobQueueCombo = nullptr;
  DestroyWindow(combo);
  FreePrinterDefinitions();
}
