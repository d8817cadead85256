// Every option dialog template of the resources opens, and the controls its
// binding table names are in it.
#include <catch2/catch.hpp>
#include "shell/MainWindow.h"
#include <windows.h>

// Each table row becomes a modeless dialog without an owner, its control ids are looked up one by
// one, and the dialog is destroyed before the next row. The procedure answers true to
// WM_INITDIALOG alone, which leaves the default focus to the dialog manager.
static INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_CASE("every option dialog template opens with its controls", "[templates]") {
  struct {
    const char* name;
    std::vector<int> ids;
  } templates[] = {
      {"OUTOPTS", {331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 346, 347, 348, 3, 2, 4}},
      {"JAWSOPTS", {357, 358, 359, 360, 589, 590, 591, 592, 354, 355, 356, 362, 365, 363, 364, 351, 352, 353, 366,
                    367, 368, 370, 3052, 3053, 3054, 3064, 3, 2, 4}},
      {"JAWSADVOPTS", {776, 777, 778, 779, 780, 3, 2, 4}},
      {"MISCOPTS", {551, 552, 553, 559, 554, 556, 557, 558, 3352, 3, 2, 4}},
      {"WINOPTS", {1826, 1827, 1828, 1829, 1830, 1831, 1832, 1833, 1834, 1835, 1836, 1837, 1838, 1839, 1840, 3, 2, 4}},
      {"RGBOPTS", {426, 427, 428, 429, 435, 436, 437, 438, 439, 440, 441, 442, 443, 444, 445, 446, 447, 448, 449,
                   450, 451, 452, 453, 454, 455, 456, 3, 2, 4}},
      {"MARLOSUPPORT", {936, 2}},
      {"DIROPEN", {1152, 1120, 1088, 1121, 1136, 1137, 1, 1280, 2, 1038, 1040, 1037}},
  };
  for (auto& t : templates) {
    INFO(t.name);
    // The template is looked up in the running executable, so the dialog resources must be linked
    // into it.
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), t.name, nullptr, QuietProc, 0);
    REQUIRE(dialog);
    for (int id : t.ids) {
      INFO(id);
      // CHECK goes on after a failure, so one run reports every missing id of a template.
      CHECK(GetDlgItem(dialog, id) != nullptr);
    }
    // The MISCOPTS row leaves out 555; here its absence is asserted.
    if (std::string(t.name) == "MISCOPTS") CHECK(GetDlgItem(dialog, 555) == nullptr);
    DestroyWindow(dialog);
  }
}
