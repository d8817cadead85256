// The shell's resources: accelerators, icon, cursors, splash bitmap and the
// label texts of the text table.
#include <windows.h>
#include <catch2/catch.hpp>
#include "shell/MainWindow.h"
#include "shell/Memory.h"
#include "resources/plovadlg.h"
#include <cstring>
#include <string>

// Loads resources from the running test module and compares them with literal tables, so the
// module must carry the same resources as the program. The accelerator, icon, cursor, bitmap and
// string checks use the Windows loaders directly and leave no shared state. The label test instead
// goes through the shell's globals: the module handle and a pool buffer must be in place before
// LoadTextTable runs, and the slots are read while that buffer still exists.
TEST_CASE("accelerator table 1 holds exactly the six main-window keys") {
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
  REQUIRE(table);
  ACCEL keys[16];
  // Room for 16 entries means that a seventh key would show up in the count instead of being cut
  // off.
  int count = CopyAcceleratorTableA(table, keys, 16);
  REQUIRE(count == 6);
  struct Expected { WORD key; BYTE flags; WORD command; } expected[] = {
      {2, 0, 80},                        // Ctrl+B: about
      {'D', FVIRTKEY | FALT, 18},        // display
      {'I', FVIRTKEY | FALT, 2},         // file information
      {'O', FVIRTKEY | FALT, 1},         // open
      {'P', FVIRTKEY | FALT, 17},        // print
      {'S', FVIRTKEY | FALT, 19},        // scale and rotate
  };
  for (int i = 0; i < count; ++i) {
    INFO("row " << i);
    CHECK(keys[i].key == expected[i].key);
    // Windows marks the last row of an accelerator resource with bit 0x80. Masking it lets that
    // row compare on its modifiers alone: 0x91 becomes 0x11, which is FVIRTKEY | FALT.
    CHECK((keys[i].fVirt & ~0x80) == expected[i].flags);
    CHECK(keys[i].cmd == expected[i].command);
  }
}

TEST_CASE("icon, cursors and splash bitmap load from the module") {
  HINSTANCE module = GetModuleHandleA(nullptr);
  CHECK(LoadIconA(module, "#1") != nullptr);
  CHECK(LoadCursorA(module, MAKEINTRESOURCEA(IDC_PREVIEW_CURSOR)) != nullptr);
  CHECK(LoadCursorA(module, MAKEINTRESOURCEA(IDC_QUEUE_CURSOR)) != nullptr);
  HBITMAP splash = LoadBitmapA(module, MAKEINTRESOURCEA(IDB_SPLASH));
  REQUIRE(splash != nullptr);
  // A bitmap from LoadBitmapA belongs to the caller, while the icon and cursors above are shared
  // and need no release.
  DeleteObject(splash);
}

TEST_CASE("string table holds the start-up texts under their ids") {
  struct { UINT id; const char* text; } rows[] = {
      {2021, "Quillmarch by KVL"},
      {2022, "Quillmarch by KVL, Rev. 7.50J"},
      {103, "Error"},
      {102, "Memory Allocation"},
      {204, "Memory Allocation Error - Aborting"},
      {346, "The \"Output\" or \"Temporary\" path could not be found nor created.\nQuillmarch is shutting down!"},
      {676, "The specified \"Output\" or \"Temporarary\" path does not exist. It has been changed."},
      {2052, "profile"}, {2053, "input"}, {2054, "output"}, {2055, "Bitmaps"},
      {2202, "from"}, {2204, "to"},
  };
  for (const auto& row : rows) {
    char text[300];
    INFO("id " << row.id);
    REQUIRE(LoadStringA(GetModuleHandleA(nullptr), row.id, text, sizeof text) > 0);
    CHECK(std::string(text) == row.text);
  }
}

TEST_CASE("the label texts fill the text pool with their suffixes and cases") {
  gResourceInstance = GetModuleHandleA(nullptr);
  char pool[kTextPoolBytes];
  // The pool must be set before the load, which places the texts there.
  gTextPool = pool;
  REQUIRE(LoadTextTable() == 1);
  CHECK(TextTableBytes() == 561);
  struct { LabelText slot; const char* text; } rows[] = {
      {LT_ILLUSTRATIONS, "Illustrations ("}, {LT_JPEG_FILES, "JPEG Compressed Files ("},
      {LT_PATTERN_CT, "*.ct"}, {LT_PATTERN_SPT, "*.spt"}, {LT_PATTERN_ALL, "*.*"},
      {LT_PATTERN_ENV, "*.env"}, {LT_PATTERN_QLF, "*.qlf"}, {LT_PATTERN_JPG, "*.jpg"},
      {LT_CYAN, "cyan"}, {LT_BRIGHTNESS, "brightness"}, {LT_LIGHT_INK, "light ink "},
      {LT_CMYK_3, "CMYK"}, {LT_NOT_INSTALLED, "(not installed)"}, {LT_UNDEFINED, "undefined "},
      {LT_FROM, "from"}, {LT_OF, "of"}, {LT_BEST_FIT_VERTICAL, "Best Fit Vert."},
  };
  for (const auto& row : rows) {
    INFO("slot " << row.slot);
    CHECK(std::string(gLabelText[row.slot]) == row.text);
  }
  // Compares addresses, not characters: the two slots need separate places in the pool.
  CHECK(gLabelText[LT_CMYK_1] != gLabelText[LT_CMYK_2]);
  // The pool is a local array, so the global must not keep its address after the test.
  gTextPool = nullptr;
}
