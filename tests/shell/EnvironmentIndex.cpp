// The environment index list: the file read and written back byte for byte,
// broken files refused, the folder scan (new, renamed, touched and deleted
// environment files), the printer read from an environment file, the model
// settings and the environment file path.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>
#include "ListTestFolder.h"
#include "support/LineRecorder.h"
#include "resources/plovadlg.h"
#include "shell/EnvironmentIndex.h"
#include "shell/OwnersDeclarations.h"
#include "shell/PrinterList.h"

// Drives the global list gEnvironmentIndex through loading, folder scanning, direct edits and
// saving, and compares the result with real files in a test folder. Expected files are built from
// kHeader and Entry, while recorders capture the message boxes and lines produced along the way.
// The list and EnvironmentPath are globals that outlast a test case, so cases that fill the list
// end by freeing or saving it. Saving empties the list as well as writing it, so a load straight
// after a save shows what reached the disk.
static const char kHeader[] = "Quillmarch environment index list. Rev. 1\r\n";

// Key order and CRLF line ends matter because the round trip compares bytes. An empty path still
// yields a "Path=" line.
static std::string Entry(const char* name, const char* path, const char* low, const char* high, const char* printer,
                         const char* model) {
  return std::string("Name=") + name + "\r\nPath=" + path + "\r\nLowDate=" + low + "\r\nHighDate=" + high +
         "\r\nPrinter=" + printer + "\r\nModel=" + model + "\r\n";
}

// The comparison is exact, including case, and the first match wins when two entries share a name
// in different sub-folders.
static EnvironmentIndexEntry* FindEntry(const char* name) {
  for (EnvironmentIndexEntry* node = gEnvironmentIndex; node; node = node->next)
    if (strcmp(node->name, name) == 0) return node;
  return nullptr;
}

static int IndexLength() {
  int n = 0;
  for (EnvironmentIndexEntry* node = gEnvironmentIndex; node; node = node->next) n++;
  return n;
}

TEST_CASE("environment index fixture is read and written back byte for byte") {
  std::string folder = MakeProgramFolder("qmx_roundtrip");
  MessageBoxRecorder recording;
  // The entries stand in name order ignoring case; plain byte order would put "Weird" before
  // "matte" and the saved file would differ. 4294967295 is the largest unsigned 32-bit value, so a
  // date passed through a signed number would not survive.
  std::string fixture = std::string(kHeader) +
                        Entry("Glossy", "", "4294967295", "30000000", "marlo", "Marlo K60") +
                        Entry("matte", "proofs", "1", "2", "hp650c", "3000 Series") +
                        Entry("photo", "a\\b", "0", "0", "none", "none") +
                        Entry("roll", "", "17", "18", "roland", "fj740") +
                        Entry("Weird", "", "5", "6", "novajet", "850C and similar");
  WriteFileContents(folder + "qmmarlo.qmx", fixture);
  LoadEnvironmentIndex();
  CHECK(recording.boxes.empty());
  REQUIRE(IndexLength() == 5);
  EnvironmentIndexEntry* glossy = FindEntry("Glossy");
  REQUIRE(glossy);
  // An empty "Path=" value is held as a null pointer, not as an empty string.
  CHECK(glossy->path == nullptr);
  CHECK(glossy->fields.lowDate == 4294967295u);
  CHECK(glossy->fields.highDate == 30000000u);
  CHECK(glossy->fields.type == PRINTER_MARLO);
  CHECK(glossy->fields.model == MARLO_K60);
  CHECK(std::string(FindEntry("photo")->path) == "a\\b");
  CHECK(FindEntry("matte")->fields.model == HP_3000);
  CHECK(FindEntry("photo")->fields.type == 0);
  // The list is gone after this call, so entry pointers taken above must not be used any more.
  SaveEnvironmentIndex();
  CHECK(gEnvironmentIndex == nullptr);
  CHECK(ReadFileContents(folder + "qmmarlo.qmx") == fixture);
  // Nothing else, such as a temporary file, may remain beside the list.
  CHECK(ListFolder(folder) == std::vector<std::string>{"qmmarlo.qmx"});
}

TEST_CASE("environment index files that are not index lists are refused with a message") {
  std::string folder = MakeProgramFolder("qmx_broken");
  // The garbage text starts with a null byte, so its length of 14 is given explicitly; without it
  // the string would be empty and duplicate the last case. An empty file counts as a read error,
  // not as an invalid list.
  struct Case {
    const char* what;
    std::string text;
    UINT message;
  } cases[] = {
      {"revision 2", "Quillmarch environment index list. Rev. 2\r\n" + Entry("a", "", "1", "2", "none", "none"),
       IDS_INVALID_ENV_INDEX},
      {"printer list", "Quillmarch printer definition list. Rev. 1\r\n", IDS_INVALID_ENV_INDEX},
      {"garbage", std::string("\0\x01\x02\xff garbage\r\n", 14), IDS_INVALID_ENV_INDEX},
      {"empty", "", IDS_READ_ERROR},
  };
  for (const Case& c : cases) {
    INFO(c.what);
    // A new recorder for each case keeps the box count at one.
    MessageBoxRecorder recording;
    WriteFileContents(folder + "qmmarlo.qmx", c.text);
    LoadEnvironmentIndex();
    CHECK(gEnvironmentIndex == nullptr);
    REQUIRE(recording.boxes.size() == 1);
    CHECK(recording.boxes[0].textId == c.message);
    CHECK(recording.boxes[0].extraText == folder + "qmmarlo.qmx");
  }
}

TEST_CASE("truncated environment index keeps the complete entries") {
  std::string folder = MakeProgramFolder("qmx_truncated");
  MessageBoxRecorder recording;
  std::string first = Entry("a", "", "1", "2", "hp650c", "none");
  std::string full = std::string(kHeader) + first + Entry("b", "x", "3", "4", "marlo", "Marlo K40");
  // Every cut before the last key is complete (a cut inside the last value cannot be seen).
  size_t lastKeyEnd = full.rfind("Model=") + 6;
  size_t firstEnd = strlen(kHeader) + first.size();
  // The second entry has 54 bytes before its "Model=" key, which adds 6, so the cuts fall 0, 2,
  // ... 58 bytes after the first entry. At 0 the file ends cleanly after "a"; at 58 it ends in
  // "Mode".
  for (size_t length = firstEnd; length < lastKeyEnd; length += 2) {
    INFO(length);
    WriteFileContents(folder + "qmmarlo.qmx", full.substr(0, length));
    LineRecorder lines;
    // Each load has to replace the list of the previous pass, or the length would grow beyond 1.
    LoadEnvironmentIndex();
    REQUIRE(IndexLength() == 1);
    CHECK(std::string(gEnvironmentIndex->name) == "a");
    CHECK(lines.lines.size() == (length > firstEnd ? 1u : 0u)); // the incomplete entry is named
  }
  CHECK(recording.boxes.empty());
  FreeEnvironmentIndex();
}

TEST_CASE("saving an empty environment index deletes the file") {
  std::string folder = MakeProgramFolder("qmx_empty");
  FreeEnvironmentIndex();
  // The file must exist beforehand, otherwise its absence after saving would prove nothing.
  WriteFileContents(folder + "qmmarlo.qmx", kHeader);
  SaveEnvironmentIndex();
  CHECK_FALSE(PathExists(folder + "qmmarlo.qmx"));
}

TEST_CASE("entries are kept in name order and removed by name and sub-folder") {
  EnvironmentIndexFields fields = {};
  AddEnvironmentIndexEntry(&fields, "beta", nullptr);
  AddEnvironmentIndexEntry(&fields, "Alpha", "");
  AddEnvironmentIndexEntry(&fields, "beta", "sub");
  AddEnvironmentIndexEntry(&fields, "alpha2", "x\\y");
  // Both "beta" entries stay because name and sub-folder together identify an entry.
  const char* order[] = {"Alpha", "alpha2", "beta", "beta"};
  int i = 0;
  for (EnvironmentIndexEntry* node = gEnvironmentIndex; node; node = node->next) CHECK(std::string(node->name) == order[i++]);
  // "Alpha" was added with an empty path, which is stored as null just like a missing one.
  CHECK(gEnvironmentIndex->path == nullptr);
  RemoveEnvironmentIndexEntry("beta", "sub");
  REQUIRE(IndexLength() == 3);
  CHECK(FindEntry("beta")->path == nullptr);
  // The name exists but not in this sub-folder, so nothing is removed.
  RemoveEnvironmentIndexEntry("beta", "other");
  CHECK(IndexLength() == 3);
  FreeEnvironmentIndex();
}

// Sets only the last write time; the null arguments leave creation and access times alone. The
// time counts 100-nanosecond units, split into low and high 32-bit halves.
static void SetWriteTime(const std::string& path, ULONGLONG time) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  FILETIME stamp = {(DWORD)time, (DWORD)(time >> 32)};
  SetFileTime(file, nullptr, nullptr, &stamp);
  CloseHandle(file);
}

TEST_CASE("the scan keeps the index in step with the environment folders") {
  std::string folder = MakeProgramFolder("qmx_scan");
  MessageBoxRecorder recording;
  std::string environments = folder + "env\\";
  CreateDirectoryA(environments.c_str(), nullptr);
  CreateDirectoryA((environments + "proofs").c_str(), nullptr);
  CreateDirectoryA((environments + "proofs\\old").c_str(), nullptr);
  strcpy(EnvironmentPath, environments.c_str());
  const ULONGLONG t0 = 132000000000000000ull; // a time in 2019
  WriteFileContents(environments + "Proof.ENV", "[Printer Options]\r\nPrinter=hp650c\r\n");
  // The model comes before the printer type is known, and the section name has odd case and
  // spaces, yet both must be recognised.
  WriteFileContents(environments + "proofs\\matte.env",
                "[Marlo Printer]\r\nMarloModel = Marlo L45\r\n[Color Controls]\r\nFinish=normal\r\n"
                "  [ printer options ]\r\nPRINTER=marlo\r\n");
  WriteFileContents(environments + "proofs\\old\\first.env", "[Misc]\r\nPrinter=roland\r\n");
  WriteFileContents(environments + "hidden.env", "[Printer Options]\r\nPrinter=roland\r\n");
  // The hidden file and notes.txt hold valid printer settings, so only their attribute or
  // extension keeps them out of the count of 3.
  SetFileAttributesA((environments + "hidden.env").c_str(), FILE_ATTRIBUTE_HIDDEN);
  WriteFileContents(environments + "notes.txt", "[Printer Options]\r\nPrinter=roland\r\n");
  for (const char* name : {"Proof.ENV", "proofs\\matte.env", "proofs\\old\\first.env"}) SetWriteTime(environments + name, t0);

  RefreshEnvironmentIndex();
  REQUIRE(IndexLength() == 3);
  // FindEntry is case-sensitive, so finding "proof" for Proof.ENV shows that the scan stores the
  // name in lower case without its extension.
  EnvironmentIndexEntry* proof = FindEntry("proof");
  REQUIRE(proof);
  CHECK(proof->path == nullptr);
  CHECK(proof->fields.type == PRINTER_HP);
  CHECK(proof->fields.model == 0);
  EnvironmentIndexEntry* matte = FindEntry("matte");
  REQUIRE(matte);
  CHECK(std::string(matte->path) == "proofs");
  CHECK(matte->fields.type == PRINTER_MARLO);
  CHECK(matte->fields.model == MARLO_L45);
  EnvironmentIndexEntry* first = FindEntry("first");
  REQUIRE(first);
  CHECK(std::string(first->path) == "proofs\\old");
  CHECK(first->fields.type == 0); // Printer outside "Printer Options" does not count

  char name[256] = "C:\\anywhere\\Matte.env";
  // The given folder and extension are dropped, and the bare name is looked up ignoring case to
  // find its sub-folder. The result replaces the input in the same buffer.
  MakeEnvironmentFilePath(name);
  CHECK(std::string(name) == environments + "proofs\\matte.env");
  strcpy(name, "proof");
  MakeEnvironmentFilePath(name);
  CHECK(std::string(name) == environments + "proof.env");

  // Renamed in case only, content changed but the time within the tolerance: kept as it was.
  MoveFileA((environments + "Proof.ENV").c_str(), (environments + "proof.env").c_str());
  // Writing changes the file time, so the time must be set afterwards.
  WriteFileContents(environments + "proof.env", "[Printer Options]\r\nPrinter=lambda\r\n");
  SetWriteTime(environments + "proof.env", t0 + 10000000); // one second later
  RefreshEnvironmentIndex();
  // The file now says lambda; still seeing HP proves it was not read again.
  CHECK(FindEntry("proof")->fields.type == PRINTER_HP);

  // Touched: read again.
  SetWriteTime(environments + "proof.env", t0 + 36000000000ull); // an hour later
  RefreshEnvironmentIndex();
  REQUIRE(FindEntry("proof"));
  CHECK(FindEntry("proof")->fields.type == PRINTER_LAMBDA);
  CHECK(IndexLength() == 3);

  // Deleted files and folders leave the index.
  DeleteFileA((environments + "proofs\\old\\first.env").c_str());
  // Windows removes only empty folders, so the file inside goes first.
  RemoveDirectoryA((environments + "proofs\\old").c_str());
  DeleteFileA((environments + "proofs\\matte.env").c_str());
  RefreshEnvironmentIndex();
  CHECK(IndexLength() == 1);
  CHECK(recording.boxes.empty());

  // Written at shut-down and read back at the next start.
  SaveEnvironmentIndex();
  LoadEnvironmentIndex();
  REQUIRE(IndexLength() == 1);
  CHECK(FindEntry("proof")->fields.type == PRINTER_LAMBDA);
  FreeEnvironmentIndex();
  EnvironmentPath[0] = 0;
}

TEST_CASE("an environment file that cannot be read is reported") {
  MessageBoxRecorder recording;
  EnvironmentIndexFields fields = {};
  CHECK(ReadEnvironmentPrinter("C:\\no such folder\\x.env", &fields) == 0);
  REQUIRE(recording.boxes.size() == 1);
  CHECK(recording.boxes[0].textId == IDS_READ_ERROR);
}

TEST_CASE("model settings of the printer types") {
  struct {
    int type, model, stored;
  } cases[] = {
      {PRINTER_NOVAJET, NOVA_850C, 1}, {PRINTER_NOVAJET, NOVA_850C + 1, 0}, {PRINTER_MARLO, MARLO_K40, 1},
      {PRINTER_MARLO, MARLO_L90 + 1, 0}, {PRINTER_HP, HP_OTHER, 1}, {PRINTER_HP, HP_1000 - 1, 0},
      {PRINTER_ROLAND, ROLAND_OTHER, 1}, {PRINTER_LAMBDA, 1, 0},
  };
  for (const auto& c : cases) {
    INFO(c.type << " " << c.model);
    // Read before the call because a refused model must leave the setting unchanged: after
    // NOVA_850C is stored, NOVA_850C + 1 is refused and NOVA_850C is still returned.
    int before = GetPrinterModel(c.type);
    CHECK(SetPrinterModel(c.type, c.model) == c.stored);
    CHECK(GetPrinterModel(c.type) == (c.stored ? c.model : before));
  }
  CHECK(GetPrinterModel(PRINTER_LAMBDA) == 0);
}
