/*
 * Loads the program title from the test module's own resources, which proves they are linked in.
 */
#include <windows.h>
#include <catch2/catch.hpp>
#include "resources/plovadlg.h"
TEST_CASE("string table loads from the test module") {
  char text[64];
  REQUIRE(LoadStringA(GetModuleHandleA(nullptr), IDS_PROGRAM_TITLE, text, sizeof text) > 0);
  CHECK(std::string(text) == "Quillmarch by KVL");
}
