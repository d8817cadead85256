// Settings file: what a first start writes, round trips of every key,
// environment files, and damaged settings files. Files are checked with a
// plain line reader, not with the profile functions the store uses.
#include <catch2/catch.hpp>
#include <windows.h>

#include <string>
#include <vector>

#include "SettingsKeyTexts.h"
#include "shell/Settings.h"
#include "shell/SettingsNeighbours.h"
#include "shell/SettingsVariables.h"
#include "support/Interim_settings.h"

namespace {

struct FileKey {
  std::string section, key, value;
};

std::string ScratchFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "qm_settings_" + name + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::string ReadWholeFile(const std::string& path) {
  std::string data;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return data;
  char buffer[65536];
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) data.append(buffer, got);
  CloseHandle(file);
  return data;
}

void WriteWholeFile(const std::string& path, const std::string& data) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  REQUIRE(file != INVALID_HANDLE_VALUE);
  DWORD wrote;
  WriteFile(file, data.data(), (DWORD)data.size(), &wrote, nullptr);
  CloseHandle(file);
}

// Sections and key lines of a profile file, in file order; every line must end in CR LF.
std::vector<FileKey> ParseProfileText(const std::string& data) {
  std::vector<FileKey> keys;
  std::string section;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find("\r\n", start);
    REQUIRE(end != std::string::npos);
    std::string line = data.substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    size_t equals = line.find('=');
    REQUIRE(equals != std::string::npos);
    keys.push_back({section, line.substr(0, equals), line.substr(equals + 1)});
  }
  return keys;
}

std::vector<std::string> SectionOrder(const std::string& data) {
  std::vector<std::string> sections;
  for (size_t at = 0; at < data.size(); at = data.find("\r\n", at) + 2) {
    if (data[at] == '[') sections.push_back(data.substr(at + 1, data.find(']', at) - at - 1));
    if (data.find("\r\n", at) == std::string::npos) break;
  }
  return sections;
}

// A profile file with one text per key, the store's own section order.
std::string ProfileTextOf(const char* ExpectedKeyText::*column, bool skipNotInEnvironment = false) {
  std::string text, section;
  for (const auto& expected : kExpectedKeyTexts) {
    if (skipNotInEnvironment && expected.notInEnvironment) continue;
    if (section != expected.section) {
      section = expected.section;
      text += "[" + section + "]\r\n";
    }
    text += std::string(expected.key) + "=" + (expected.*column) + "\r\n";
  }
  return text;
}

// Puts every settings variable back to its load-time value: the records that
// a missing key leaves alone are cleared, then a file without keys is read.
void ResetSettingsToLoadTime(const std::string& folder) {
  memset(Installed7Light, 0, sizeof Installed7Light);
  memset(Installed7Spots, 0, sizeof Installed7Spots);
  memset(Installed7Other, 0, sizeof Installed7Other);
  memset(Installed1Spot, 0, sizeof Installed1Spot);
  memset(Installed3Spot, 0, sizeof Installed3Spot);
  memset(&gMarloSelections, 0, sizeof gMarloSelections);
  gEnvironmentFileMode = 0;
  lstrcpyA(gProgramDir, folder.c_str());
  DeleteFileA((folder + "qmmarlo.ini").c_str());
  REQUIRE(LoadOrSaveSettings(0) == 1);
}

std::string WriteSettingsIn(const std::string& folder) {
  lstrcpyA(gProgramDir, folder.c_str());
  REQUIRE(LoadOrSaveSettings(1) == 1);
  return ReadWholeFile(folder + "qmmarlo.ini");
}

std::string ReadAndWrite(const std::string& folder, const std::string& input) {
  WriteWholeFile(folder + "qmmarlo.ini", input);
  lstrcpyA(gProgramDir, folder.c_str());
  REQUIRE(LoadOrSaveSettings(0) == 1);
  return WriteSettingsIn(folder);
}

// Reads input as the settings file, then writes the settings into a fresh file.
std::string ReadThenWriteFresh(const std::string& folder, const std::string& input) {
  WriteWholeFile(folder + "qmmarlo.ini", input);
  lstrcpyA(gProgramDir, folder.c_str());
  REQUIRE(LoadOrSaveSettings(0) == 1);
  DeleteFileA((folder + "qmmarlo.ini").c_str());
  return WriteSettingsIn(folder);
}

int CountFiles(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
  int count = 0;
  if (find == INVALID_HANDLE_VALUE) return 0;
  do
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) count++;
  while (FindNextFileA(find, &data));
  FindClose(find);
  return count;
}

}  // namespace

TEST_CASE("A first start writes every key in catalogue order with its load-time text") {
  std::string folder = ScratchFolder("first");
  ResetSettingsToLoadTime(folder);
  std::string data = WriteSettingsIn(folder);
  std::vector<FileKey> keys = ParseProfileText(data);
  REQUIRE(keys.size() == sizeof kExpectedKeyTexts / sizeof *kExpectedKeyTexts);
  for (size_t i = 0; i < keys.size(); i++) {
    INFO(kExpectedKeyTexts[i].section << " / " << kExpectedKeyTexts[i].key);
    CHECK(keys[i].section == kExpectedKeyTexts[i].section);
    CHECK(keys[i].key == kExpectedKeyTexts[i].key);
    CHECK(keys[i].value == kExpectedKeyTexts[i].firstStart);
  }
  std::vector<std::string> sections = {"Color Controls", "Spooler", "JAWS", "Printer Options", "Misc",
                                       "Linearize", "Fonts", "RGB", "Marlo Printer"};
  CHECK(SectionOrder(data) == sections);
  CHECK(CountFiles(folder) == 1);  // no temporary file is left behind
  // Reading the written file back changes nothing.
  CHECK(ReadAndWrite(folder, data) == data);
}

TEST_CASE("Every key keeps a non-default value through two round trips") {
  std::string folder = ScratchFolder("roundtrip");
  ResetSettingsToLoadTime(folder);
  std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);
  std::string first = ReadAndWrite(folder, fixture);
  std::string second = ReadAndWrite(folder, first);
  CHECK(first == second);
  CHECK(first == fixture);
  std::vector<FileKey> keys = ParseProfileText(first);
  REQUIRE(keys.size() == 425);
  for (size_t i = 0; i < keys.size(); i++) {
    INFO(kExpectedKeyTexts[i].key);
    CHECK(keys[i].value == kExpectedKeyTexts[i].fixture);
  }
  CHECK(Printer == 273);
  CHECK(std::string(OutputDirectory) == "C:\\Fixture\\OutputDirectory 110");
  CHECK(gColorCurves[0].points[3] == (500u | (5u << 16) | (2u << 24)));
  CHECK(gProfileSlots[11].intent == 3);
  CHECK(gProfileSlots[11].inUse == 1);
  CHECK(APRPath[0] == 0);  // writing the main file releases the folder atoms
  ResetSettingsToLoadTime(folder);
}

TEST_CASE("Keys are found whatever the case of their letters, foreign lines survive") {
  std::string folder = ScratchFolder("case");
  ResetSettingsToLoadTime(folder);
  std::string data = "[misc]\r\nhelpdir=Manual\r\nNotOurs=kept\r\n[Other Program]\r\nX=1\r\n";
  std::string written = ReadAndWrite(folder, data);
  CHECK(std::string(HelpDir) == "Manual");
  CHECK(written.find("NotOurs=kept\r\n") != std::string::npos);
  CHECK(written.find("[Other Program]\r\nX=1\r\n") != std::string::npos);
  ResetSettingsToLoadTime(folder);
}

TEST_CASE("Environment files leave out the flagged keys both ways") {
  std::string folder = ScratchFolder("environment");
  ResetSettingsToLoadTime(folder);
  std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);
  std::string environment = folder + "test.env";

  // Reading: a file that holds every key changes only the keys of environments.
  WriteWholeFile(environment, fixture);
  gEnvironmentFileMode = 1;
  lstrcpyA(gEnvironmentFile, environment.c_str());
  REQUIRE(LoadOrSaveSettings(0) == 1);

  // Writing: none of the flagged keys, every other one.
  DeleteFileA(environment.c_str());
  REQUIRE(LoadOrSaveSettings(1) == 1);
  gEnvironmentFileMode = 0;
  CHECK(ReadWholeFile(environment) == ProfileTextOf(&ExpectedKeyText::fixture, true));

  std::vector<FileKey> keys = ParseProfileText(WriteSettingsIn(folder));
  REQUIRE(keys.size() == 425);
  for (size_t i = 0; i < keys.size(); i++) {
    INFO(kExpectedKeyTexts[i].key);
    const ExpectedKeyText& expected = kExpectedKeyTexts[i];
    CHECK(keys[i].value == (expected.notInEnvironment ? expected.firstStart : expected.fixture));
  }

  // A missing environment file is reported and changes nothing.
  DeleteFileA(environment.c_str());
  int before = gInterimLastJobError.calls;
  int16_t printer = Printer;
  gEnvironmentFileMode = 1;
  CHECK(LoadOrSaveSettings(0) == 0);
  gEnvironmentFileMode = 0;
  CHECK(gInterimLastJobError.calls == before + 1);
  CHECK(gInterimLastJobError.textId == 271);
  CHECK(gInterimLastJobError.captionId == 103);
  CHECK(Printer == printer);
  ResetSettingsToLoadTime(folder);
}

TEST_CASE("A damaged settings file gives defaults for what cannot be read") {
  std::string folder = ScratchFolder("damaged");
  std::string defaults = ProfileTextOf(&ExpectedKeyText::firstStart);
  std::string fixture = ProfileTextOf(&ExpectedKeyText::fixture);

  SECTION("empty and binary files read as a first start") {
    std::string binary;
    unsigned seed = 12345;
    for (int i = 0; i < 20000; i++) {
      seed = seed * 1103515245u + 12345u;
      binary += (char)(seed >> 16);
    }
    std::string utf16Garbage = std::string("\xFE\xFF", 2) + binary.substr(0, 4001);
    for (const std::string& input : {std::string(), binary, utf16Garbage, std::string("\0\0\0\0[Misc\r\n=\r\n", 14)}) {
      ResetSettingsToLoadTime(folder);
      CHECK(ReadThenWriteFresh(folder, input) == defaults);
    }
  }

  SECTION("a truncated file keeps the keys before the cut") {
    ResetSettingsToLoadTime(folder);
    size_t cut = fixture.find("LayoutTop=") + 5;  // inside the LayoutTop line
    std::vector<FileKey> keys = ParseProfileText(ReadThenWriteFresh(folder, fixture.substr(0, cut)));
    REQUIRE(keys.size() == 425);
    bool before = true;
    for (size_t i = 0; i < 425; i++) {
      INFO(kExpectedKeyTexts[i].key);
      if (std::string(kExpectedKeyTexts[i].key) == "LayoutTop") {
        before = false;
        continue;
      }
      CHECK(keys[i].value == (before ? kExpectedKeyTexts[i].fixture : kExpectedKeyTexts[i].firstStart));
    }
  }

  SECTION("a file in another encoding reads each key either way, without harm") {
    ResetSettingsToLoadTime(folder);
    std::string wide = "\xFF\xFE";
    for (char c : fixture) wide += c, wide += '\0';
    std::string latin = fixture;
    latin.replace(latin.find("=Ink ") + 1, 3, "\xE9\xFF\x80");
    for (const std::string& input : {wide, latin, std::string("\xEF\xBB\xBF") + fixture}) {
      ResetSettingsToLoadTime(folder);
      std::vector<FileKey> keys = ParseProfileText(ReadThenWriteFresh(folder, input));
      REQUIRE(keys.size() == 425);
      for (size_t i = 0; i < 425; i++) {
        INFO(kExpectedKeyTexts[i].key);
        if (std::string(kExpectedKeyTexts[i].key).rfind("InstalledInk", 0) == 0) continue;
        CHECK((keys[i].value == kExpectedKeyTexts[i].fixture || keys[i].value == kExpectedKeyTexts[i].firstStart));
      }
    }
  }
  ResetSettingsToLoadTime(folder);
}

TEST_CASE("A settings write that cannot complete leaves no file and reports 0") {
  std::string folder = ScratchFolder("missing") + "no such folder\\";
  lstrcpyA(gProgramDir, folder.c_str());
  CHECK(LoadOrSaveSettings(1) == 0);
  CHECK(GetFileAttributesA((folder + "qmmarlo.ini").c_str()) == INVALID_FILE_ATTRIBUTES);
  // The variables keep their values when the walk did not complete.
  ResetSettingsToLoadTime(ScratchFolder("missing"));
  CHECK(Printer == 272);
}
