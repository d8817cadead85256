// The printer settings' apply over a layout with placed items: a resolution
// change rescales and re-places them with its message; a change of the units
// alone moves nothing.
#include <catch2/catch.hpp>
#include "LayoutTestSupport.h"
#include "dialogs/Dialogs.h"
#include "dialogs/SettingsWork.h"
#include "layout/Layout.h"
#include "support/LineRecorder.h"
#include <string>

// ExchangePrinterSettings runs in both directions here: 1 copies the settings into the work
// copies, 0 applies the work copies. The test places two items, then applies a change of units
// alone and a change of resolution alone, and compares the position and scale noted before either.
TEST_CASE("the printer settings' apply re-places the layout for a resolution change, not for units",
          "[printer-exchange]") {
  CurrentJob job;
  ScratchLayout scratch;
  LineRecorder lines;
  int32_t resolution[2] = {LayoutResolution[0], LayoutResolution[1]};
  int16_t units = Units;
  LayoutResolution[0] = LayoutResolution[1] = 300;
  CurrImageArea[0] = 24000;
  for (const char* name : {"C:\\jobs\\a.tif", "C:\\jobs\\b.tif"}) {
    job.Raster(200, 100, 300, 300);
    REQUIRE(Add(name) >= 0);
  }
  ExchangePrinterSettings(1);
  int32_t x = LayoutItemAt(1)->x, scale = LayoutItemAt(0)->scaleX;

  // Takes whichever of 241 and 244 is not in force, so the apply meets a real change of units
  // whatever an earlier test left.
  gPrinterSettingsWork.Units = units == 241 ? 244 : 241;
  ExchangePrinterSettings(0);
  CHECK(lines.lines.empty());
  CHECK(LayoutItemAt(1)->x == x);
  CHECK(LayoutItemAt(0)->scaleX == scale);

  gLayoutResolutionWork[0] = gLayoutResolutionWork[1] = 600;
  ExchangePrinterSettings(0);
  REQUIRE(lines.lines.size() == 1);
  CHECK(lines.lines[0].text == "Layout repositioned after changes to resolution");
  CHECK(gOutputResolution[0] == 600);
  CHECK(LayoutItemAt(0)->scaleX != scale);
  CHECK(CountLayoutItems(nullptr) == 2);

  memcpy(LayoutResolution, resolution, sizeof resolution);
  gOutputResolution[0] = gOutputResolution[1] = 300;
  Units = units;
  // Loads the work copies again from the values just put back, so that no later apply finds the
  // 600 still waiting there.
  ExchangePrinterSettings(1);
}
