// Borderless printing on the Marlo printer, as the layout job decides it:
// the images of a one-image layout grow by the model's margins, a layout of
// two images inhibits it, and a layout printed again keeps its scales.
#include <catch2/catch.hpp>
#include "LayoutTestSupport.h"
#include "output/Output.h"
#include "support/LineRecorder.h"

namespace {

// The Marlo model and its borderless choice for one test, at 360 dpi.
struct MarloBorderless {
  int32_t model = MarloModel, choice[MARLO_MODEL_COUNT];
  uint32_t flags = gMarloModeFlags, resolution[2] = {gOutputResolution[0], gOutputResolution[1]};
  MarloBorderless(int32_t newModel, int32_t on) {
    memcpy(choice, gMarloSelections.borderless, sizeof choice);
    MarloModel = newModel;
    gMarloSelections.borderless[newModel - MARLO_FIRST_MODEL] = on;
    gOutputResolution[0] = gOutputResolution[1] = 360;
  }
  ~MarloBorderless() {
    MarloModel = model;
    memcpy(gMarloSelections.borderless, choice, sizeof choice);
    gMarloModeFlags = flags;
    gOutputResolution[0] = resolution[0], gOutputResolution[1] = resolution[1];
  }
};
} // namespace

TEST_CASE("borderless printing grows a lone image by the model's margins", "[borderless]") {
  struct Case {
    const char* name;
    int32_t model, scale;        // the item's scale (0: unset)
    uint16_t cropWidth;          // crop box width in 1/100 % (0: none)
    int16_t rotation;
    int32_t scaleX, scaleY;      // after the decision
  } cases[] = {
      // (360 x 2 x 213 / 360 + 720) / 720 and (360 x 2 x 238 / 360 + 360) / 360
      {"L45, 2 x 1 in", MARLO_L45, 0, 0, 0, 15917, 23222},
      // the first model's margin is 176 on both axes
      {"K40, 2 x 1 in", MARLO_K40, 0, 0, 0, 14889, 19778},
      // printed 1 x 0.5 in: it grows by the same margins
      {"L45 at 50 %", MARLO_L45, 5000, 0, 0, 10917, 18222},
      // cropped to half its width: 1 x 1 in
      {"L45 cropped", MARLO_L45, 0, 5000, 0, 21833, 23222},
      // turned a quarter: 1 x 2 in
      {"L45 turned", MARLO_L45, 0, 0, 90, 21833, 16611},
  };
  for (const Case& c : cases) {
    INFO(c.name);
    ScratchLayout scratch;
    MarloBorderless marlo(c.model, 1);
    gMarloModeFlags |= MARLO_BORDERLESS_INHIBITED;
    int n = AddTestItem(720, 360);
    REQUIRE(n >= 0);
    LayoutItem* item = LayoutItemAt(n);
    item->scaleX = item->scaleY = item->scaleXSet = item->scaleYSet = c.scale;
    item->rotation = c.rotation;
    if (c.cropWidth) {
      item->crop = ImageCropBox{0, 0, c.cropWidth, 10000};
      item->flags |= ITEM_CROPPED;
    }
    LineRecorder lines;
    for (int print = 0; print < 2; print++) {
      INFO("print " << print + 1); // printed again: the same scales
      PrepareMarloBorderless();
      CHECK_FALSE(gMarloModeFlags & MARLO_BORDERLESS_INHIBITED);
      CHECK(item->scaleX == c.scaleX);
      CHECK(item->scaleY == c.scaleY);
      CHECK(item->scaleXSet == c.scaleX);
      CHECK(item->scaleYSet == c.scaleY);
      CHECK((item->flags & ITEM_INDEPENDENT_SCALES) != 0);
    }
    REQUIRE(lines.lines.size() == 2);
    CHECK(lines.lines[0].text == "Borderless printing in effect");
  }
}

TEST_CASE("borderless printing is inhibited for two images, and left alone without the choice", "[borderless]") {
  SECTION("two images on the layout") {
    ScratchLayout scratch;
    MarloBorderless marlo(MARLO_L45, 1);
    AddTestItem(720, 360);
    AddTestItem(720, 360, "C:\\jobs\\second.tif");
    LineRecorder lines;
    PrepareMarloBorderless();
    CHECK(gMarloModeFlags & MARLO_BORDERLESS_INHIBITED);
    for (int n = 0; n < 2; n++) CHECK(LayoutItemAt(n)->scaleX == 0);
    REQUIRE(lines.lines.size() == 1);
    CHECK(lines.lines[0].text == "Borderless printing is inhibited!");
  }
  SECTION("a printer-ready stream, or the choice off") {
    for (int choice = 0; choice < 2; choice++) {
      ScratchLayout scratch;
      MarloBorderless marlo(MARLO_L45, choice);
      int n = AddTestItem(720, 360);
      if (choice) LayoutItemAt(n)->jobRecord.kind |= JOB_PRINTER_READY;
      LineRecorder lines;
      PrepareMarloBorderless();
      CHECK(LayoutItemAt(n)->scaleX == 0);
      CHECK(lines.lines.empty());
    }
  }
}
