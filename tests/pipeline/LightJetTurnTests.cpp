// The LightJet's further quarter turn in a print pass: once per item, only
// for the LightJet, never for the display, in quarter-turn codes and in
// degrees.
#include <windows.h>
#include <catch2/catch.hpp>
#include <cstdlib>
#include "layout/Layout.h"
#include "layout/LayoutModel.h"
#include "output/Output.h"
#include "pipeline/RipPass.h"
#include "pipeline/WorkerThreads.h"
#include "dialogs/Dialogs.h"

TEST_CASE("a LightJet print pass turns the current item a further quarter, once") {
  struct Case {
    const char* what;
    int32_t contone, lightJet, display;
    uint32_t flags;
    int32_t rotation, want;
  };
  static const Case kCases[] = {
      {"LightJet, upright", 1, 1, 0, 0, 0, 90},
      {"LightJet, 270 degrees", 1, 1, 0, 0, 270, 0},
      {"LightJet, quarter code 1", 1, 1, 0, 0, 1, 2},
      {"LightJet, quarter code 3", 1, 1, 0, 0, 3, 0},
      {"turned already", 1, 1, 0, ITEM_TURNED, 90, 90},
      {"removed item", 1, 1, 0, ITEM_REMOVED, 0, 0},
      {"Lambda", 1, 0, 0, 0, 0, 0},
      {"display run", 1, 1, 1, 0, 0, 0},
  };
  int32_t savedContone = gContonePrinter, savedLightJet = gLightJetOutput, savedDisplay = gDisplayMode;
  int32_t savedRotation = gJobRotation;
  LayoutState* savedLayout = gCurrentLayout;
  int savedItem = gCurrentLayoutItem;
  LayoutItem* items = (LayoutItem*)calloc(2, sizeof(LayoutItem));
  LayoutState layout{};
  layout.itemCount = 2;
  layout.items = items;
  gCurrentLayout = &layout;
  gCurrentLayoutItem = 1;
  for (const Case& c : kCases) {
    INFO(c.what);
    gContonePrinter = c.contone, gLightJetOutput = c.lightJet, gDisplayMode = c.display;
    LayoutItem& item = items[1];
    item.flags = c.flags;
    item.rotation = item.setRotation = (int16_t)c.rotation;
    gJobRotation = c.rotation;
    TurnItemForLightJet();
    TurnItemForLightJet(); // a second pass of the item turns it no further
    CHECK(gJobRotation == c.want);
    CHECK(item.rotation == c.want);
    CHECK(item.setRotation == c.want);
    CHECK(((item.flags & ITEM_TURNED) != 0) == (c.want != c.rotation || (c.flags & ITEM_TURNED)));
    CHECK(items[0].flags == 0); // the other item is left alone
  }
  gCurrentLayoutItem = -1; // no current item: nothing to turn
  gContonePrinter = gLightJetOutput = 1, gDisplayMode = 0;
  gJobRotation = 0;
  TurnItemForLightJet();
  CHECK(gJobRotation == 0);
  gCurrentLayout = savedLayout;
  gCurrentLayoutItem = savedItem;
  free(items);
  gContonePrinter = savedContone, gLightJetOutput = savedLightJet, gDisplayMode = savedDisplay;
  gJobRotation = savedRotation;
}
