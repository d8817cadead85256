// Profile slots: classification of each slot's profile with the warnings of
// the slot check, device links, embedded profiles from jobs (sizes checked
// before the library reads them), the transform table's failure rules, and
// loading the colour library.
#include <windows.h>
#include <catch2/catch.hpp>
#include <string.h>

#include "ColourTest.h"
#include "colour/ColourEvaluation.h"
#include "colour/ColourLibrary.h"
#include "colour/ColourServices.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"

namespace {

// Profile headers store numbers with the highest byte first, so a plain integer write would be
// reversed on this platform. The value 64 becomes the bytes 0, 0, 0, 64.
void PutBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = (uint8_t)(value >> 24), p[1] = (uint8_t)(value >> 16), p[2] = (uint8_t)(value >> 8), p[3] = (uint8_t)value;
}

}  // namespace

TEST_CASE("each slot accepts only profiles of its colour space, with the check's warnings") {
  START_COLOUR_TEST();
  std::vector<uint8_t> srgb = ReadFileBytes(SystemProfile("srgb.icc"));
  // 200 bytes keep the whole 128-byte header, so the file still looks like a profile at first and
  // fails because the data behind the header is cut off.
  std::vector<uint8_t> truncated(srgb.begin(), srgb.begin() + 200);  // header says more
  std::vector<uint8_t> garbage(4096, 0x5A);
  std::string truncatedPath = WriteTempFile("qm_truncated.icc", std::string(truncated.begin(), truncated.end()));
  std::string garbagePath = WriteTempFile("qm_garbage.icc", std::string(garbage.begin(), garbage.end()));
  struct Row {
    int slot;
    std::string path;
    // 1 is a fitting profile, 0 a readable profile of the wrong colour space, and -1 a file that
    // is missing or cannot be read as a profile.
    int result;      // ClassifySlotProfile
    UINT message;    // warning of CheckProfileSlot, 0 none
    uint32_t flags;  // colour-count and link bits afterwards
  };
  const Row rows[] = {
      {SLOT_CMYK_DRAWN, SystemProfile("default_cmyk.icc"), 1, 0, 0},
      {SLOT_CMYK_IMAGE, SystemProfile("srgb.icc"), 0, IDS_PROFILE_WRONG_SPACE, 0},
      {SLOT_RGB_DRAWN, SystemProfile("srgb.icc"), 1, 0, 0},
      {SLOT_RGB_IMAGE, SystemProfile("default_gray.icc"), 0, IDS_PROFILE_WRONG_SPACE, 0},
      {SLOT_GREY_DRAWN, SystemProfile("default_gray.icc"), 1, 0, 0},
      {SLOT_GREY_IMAGE, SystemProfile("ps_cmyk.icc"), 0, IDS_PROFILE_WRONG_SPACE, 0},
      {SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1, 0, 0},
      {SLOT_OUT_RGB, SystemProfile("default_cmyk.icc"), 0, IDS_PROFILE_WRONG_SPACE, 0},
      {SLOT_OUT_MONITOR, SystemProfile("srgb.icc"), 1, 0, 0},
      {SLOT_OUT_SPOT, FixturePath("test5clr.icc"), 1, 0, SLOTF_5_COLOURS},
      {SLOT_OUT_SPOT, FixturePath("test6clr.icc"), 1, 0, SLOTF_6_COLOURS},
      {SLOT_OUT_SPOT, FixturePath("test7clr.icc"), 1, 0, SLOTF_7_COLOURS},
      {SLOT_OUT_SPOT, FixturePath("test8clr.icc"), 1, 0, SLOTF_8_COLOURS},
      // The multi-ink slot takes 5 to 8 colours only: not Lab, not CMYK.
      {SLOT_OUT_SPOT, SystemProfile("lab.icc"), 0, IDS_PROFILE_WRONG_SPACE, 0},
      {SLOT_OUT_SPOT, SystemProfile("default_cmyk.icc"), 0, IDS_PROFILE_WRONG_SPACE, 0},
      {SLOT_SIMULATION, SystemProfile("ps_cmyk.icc"), 1, 0, 0},
      {SLOT_LAB_TO_LAB, SystemProfile("lab.icc"), 1, 0, 0},
      // Device links serve the input slots only.
      {SLOT_CMYK_IMAGE, FixturePath("cmyklink.icc"), 1, 0, SLOTF_LINK | SLOTF_LINK_CMYK},
      {SLOT_OUT_CMYK, FixturePath("cmyklink.icc"), 0, IDS_PROFILE_WRONG_SPACE, 0},
      {SLOT_RGB_IMAGE, FixturePath("no-such-profile.icc"), -1, IDS_FILE_NOT_FOUND, 0},
      {SLOT_RGB_IMAGE, truncatedPath, -1, IDS_PROFILE_NOT_VALID, 0},
      {SLOT_RGB_IMAGE, garbagePath, -1, IDS_PROFILE_NOT_VALID, 0},
  };
  for (const Row& row : rows) {
    CAPTURE(row.slot, row.path);
    // Several rows use the same slot, so the flags are cleared first. Otherwise the colour-count
    // or link bits of an earlier row could pass for this row's result.
    gProfileSlots[row.slot].flags = 0;
    CHECK(ClassifySlotProfile(row.path.c_str(), row.slot) == row.result);
    CHECK((gProfileSlots[row.slot].flags & (SLOTF_COLOUR_COUNT_MASK | SLOTF_LINK_MASK)) == row.flags);
    messages.Clear();
    SetSlot(row.slot, "", 1);
    int accepted = CheckProfileSlot(row.path.c_str(), row.slot);
    // The slot check folds the two failures together: 0 and -1 from the classification both come
    // back as 0, and the message alone tells them apart.
    CHECK(accepted == (row.result == 1 ? 1 : 0));
    CHECK(messages.LastText() == row.message);
    if (row.message) {
      CHECK(messages.LastCaption() == IDS_CAPTION_ICC_ERROR);
      CHECK(messages.LastExtra() == row.path);
      // A refusal takes the slot out of use in both the working table and the edit table.
      // SLOTF_INVALID must not stay set afterwards.
      CHECK(gProfileSlots[row.slot].inUse == 0);
      CHECK(gProfileSlotsEdit[row.slot].inUse == 0);
      CHECK((gProfileSlots[row.slot].flags & SLOTF_INVALID) == 0);
    }
  }
}

TEST_CASE("the slot check switches off unfit slots and leaves switched-off paths alone") {
  START_COLOUR_TEST();
  SetSlot(SLOT_RGB_IMAGE, SystemProfile("default_cmyk.icc"), 1);
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("srgb.icc"), 1);
  // The sRGB profile is wrong for this CMYK slot as well, but the slot is switched off in both
  // tables before the check runs.
  gProfileSlots[SLOT_CMYK_IMAGE].inUse = gProfileSlotsEdit[SLOT_CMYK_IMAGE].inUse = 0;
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  CheckProfileSlots(-1);
  CHECK(gProfileSlots[SLOT_RGB_IMAGE].inUse == 0);
  CHECK(gProfileSlots[SLOT_CMYK_IMAGE].inUse == 0);
  CHECK(gProfileSlots[SLOT_OUT_CMYK].inUse == 1);
  // Two slots hold a profile of the wrong space, yet one box appears: the slot that was already
  // off is not reported.
  CHECK(messages.boxes.boxes.size() == 1);
  CHECK(messages.LastText() == IDS_PROFILE_WRONG_SPACE);
}

TEST_CASE("profiles are found in the default folder and below the search folder") {
  START_COLOUR_TEST();
  std::string folder = WinPath("/usr/share/color/icc");
  // lstrcpynA copies at most 255 characters and always ends the string, so a long path is cut and
  // cannot run past the 256-byte buffer.
  lstrcpynA(DefaultCMSInputPath, WinPath("/usr/share/color/icc/ghostscript").c_str(), 256);
  CHECK(ClassifySlotProfile("srgb.icc", SLOT_RGB_IMAGE) == 1);
  // The default folder is emptied so that the next lookup can succeed through the search folder
  // alone. That folder is the parent of the one used above.
  DefaultCMSInputPath[0] = 0;
  lstrcpynA(CMSSearchPath, folder.c_str(), 256);
  CHECK(ClassifySlotProfile("ps_cmyk.icc", SLOT_OUT_CMYK) == 1);
  char description[128];
  GetProfileDescription("ps_cmyk.icc", description, sizeof description, SLOT_OUT_CMYK);
  CHECK(strlen(description) > 0);
  char tiny[4];
  GetProfileDescription("ps_cmyk.icc", tiny, sizeof tiny, SLOT_OUT_CMYK);
  // A buffer of 4 bytes gives 3 characters and the terminator: a long description is cut, not
  // refused.
  CHECK(strlen(tiny) == 3);
  CMSSearchPath[0] = 0;
  // With both folders empty the bare name is no longer found, so the earlier success under the
  // same name does not carry over.
  CHECK(ClassifySlotProfile("ps_cmyk.icc", SLOT_OUT_CMYK) == -1);
}

TEST_CASE("a CMYK device link in the CMYK image slot serves the CMYK output alone") {
  START_COLOUR_TEST();
  SetSlot(SLOT_CMYK_IMAGE, FixturePath("cmyklink.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  // Transform 4 leads from the CMYK image slot to the CMYK output. It has to be built before
  // pixels are sent through it.
  REQUIRE(GetColorTransform(4));
  std::vector<uint8_t> chart = ReadFixture("cmyk_chart.raw");
  // A CMYK pixel takes four bytes, so the chart's size divided by 4 is the pixel count.
  uint32_t count = (uint32_t)chart.size() / 4;
  std::vector<uint8_t> out(chart.size());
  REQUIRE(TransformCmykPixelsToInks(chart.data(), out.data(), count, 4, 0, 0, 0, 0));
  std::vector<uint8_t> reference = ReadFixture("ref_cmyk_cmyk_0.raw");
  int worst = 0;
  // The comparison starts at byte 16 and so leaves out the first four pixels. The largest
  // difference is kept, so one bad byte is enough to fail.
  for (size_t i = 16; i < out.size(); i++) worst = std::max(worst, abs(out[i] - reference[i]));
  CHECK(worst <= 2);  // the link was sampled from the same two profiles
  // A CMYK link cannot serve the RGB output.
  SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 1);
  CHECK(GetColorTransform(5) == 0);
}

TEST_CASE("transforms fail while calibrating, without profiles, and come back after invalidation") {
  START_COLOUR_TEST();
  SetSlot(SLOT_RGB_IMAGE, SystemProfile("srgb.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("default_cmyk.icc"), 1);
  gCalibrationMode = 1;
  // Both profiles are in place, so calibration mode is the one reason for this failure. The entry
  // is marked as failed, and later calls keep failing even after the mode is off again.
  CHECK(GetColorTransform(12) == 0);
  CHECK((gColorTransforms[12].state & XFORMS_FAILED) != 0);
  gCalibrationMode = 0;
  CHECK(GetColorTransform(12) == 0);  // stays failed until invalidated
  InvalidateColorTransforms();
  CHECK(GetColorTransform(12) == 1);
  // An empty slot 6 still gives its intent to the Lab transforms.
  SetSlot(SLOT_OUT_RGB, SystemProfile("srgb.icc"), 1);
  // The path is emptied but the intent is kept, so the slot has no profile and still a rendering
  // intent of 3 to pass on.
  gProfileSlots[SLOT_OUT_CMYK].path[0] = 0;
  gProfileSlots[SLOT_OUT_CMYK].intent = 3;
  // Path and intent were written straight into the slot. Dropping the transforms makes the next
  // call build one with the new values.
  FreeAllColorTransforms();
  REQUIRE(GetColorTransform(XFORM_LAB_TO_OUTPUT_BASE + 1));
  CHECK(gColorTransforms[XFORM_LAB_TO_OUTPUT_BASE + 1].intent == 3);
  CHECK(GetColorTransform(XFORM_LAB_TO_OUTPUT_ABS_BASE + 1) == 1);
  CHECK(gColorTransforms[XFORM_LAB_TO_OUTPUT_ABS_BASE + 1].intent == 4);  // absolute always
  // A changed slot drops its built transforms.
  gProfileSlots[SLOT_OUT_RGB].flags |= SLOTF_CHANGED;
  InvalidateColorTransforms();
  CHECK(gColorTransforms[XFORM_LAB_TO_OUTPUT_BASE + 1].handle == 0);
  // Invalidation uses up the mark: it drops the slot's transform and clears SLOTF_CHANGED, so the
  // same change is not handled twice.
  CHECK((gProfileSlots[SLOT_OUT_RGB].flags & SLOTF_CHANGED) == 0);
  // Colour management off: nothing is built.
  ColorBlind = 0;
  CHECK(GetColorTransform(13) == 0);
  // Put back to 1, since the setting is global and transforms would stay unavailable in later
  // tests.
  ColorBlind = 1;
}

TEST_CASE("an embedded CMYK profile stands in for the CMYK image slot") {
  START_COLOUR_TEST();
  // The slot holds a different profile from the embedded one, so the pixel comparison below can
  // tell which of the two was used.
  SetSlot(SLOT_CMYK_IMAGE, SystemProfile("ps_cmyk.icc"), 1);
  SetSlot(SLOT_OUT_CMYK, SystemProfile("ps_cmyk.icc"), 1);
  std::vector<uint8_t> embedded = ReadFileBytes(SystemProfile("default_cmyk.icc"));
  InlineProfileNode* node = AddInlineProfile(embedded.data(), (uint32_t)embedded.size());
  REQUIRE(node);
  REQUIRE(ClassifyInlineProfile(0) == 1);
  CHECK((node->slot->flags & (SLOTF_CMYK | SLOTF_CLASSIFIED)) == (SLOTF_CMYK | SLOTF_CLASSIFIED));
  StartJobColorManagement(node);
  gInlineProfileActive = 1;
  // The embedded profile is CMYK, so it takes over for transform 4, whose source is CMYK image
  // data.
  CHECK(UseInlineProfileFor(4) == 1);
  CHECK(UseInlineProfileFor(12) == 0);  // RGB source: no
  REQUIRE(GetColorTransform(4));
  CHECK((gColorTransforms[4].state & XFORMS_EMBEDDED) != 0);
  CHECK(messages.lines.lines.size() == 1);  // "An embedded profile is in use", once
  // The second request finds the transform already built with the embedded profile and adds no
  // further line.
  REQUIRE(GetColorTransform(4));
  CHECK(messages.lines.lines.size() == 1);
  std::vector<uint8_t> chart = ReadFixture("cmyk_chart.raw");
  std::vector<uint8_t> out(chart.size());
  REQUIRE(TransformCmykPixelsToInks(chart.data(), out.data(), (uint32_t)chart.size() / 4, 4, 0, 0, 0, 0));
  std::vector<uint8_t> reference = ReadFixture("ref_cmyk_cmyk_0.raw");
  int worst = 0;
  for (size_t i = 16; i < out.size(); i++) worst = std::max(worst, abs(out[i] - reference[i]));
  CHECK(worst <= 1);
  // Job end: the slot's own profile comes back.
  FreeInlineProfiles();
  // The request alone brings the slot's own profile back. No separate invalidation is needed after
  // the inline profiles are freed.
  REQUIRE(GetColorTransform(4));
  CHECK((gColorTransforms[4].state & XFORMS_EMBEDDED) == 0);
}

TEST_CASE("truncated and oversized embedded profiles are refused without reading past their data") {
  START_COLOUR_TEST();
  std::vector<uint8_t> profile = ReadFileBytes(SystemProfile("default_cmyk.icc"));
  REQUIRE(profile.size() > 4096);
  // The data ends at a page that cannot be read: any read past it faults.
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  size_t page = info.dwPageSize;
  // Rounds the size up to whole pages: 5000 bytes with pages of 4096 give 9095 / 4096 = 2 pages,
  // or 8192 bytes. One more page is added as the barrier.
  size_t span = (profile.size() + page - 1) / page * page;
  uint8_t* area = (uint8_t*)VirtualAlloc(nullptr, span + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  REQUIRE(area);
  DWORD old;
  // The pointer for the old protection must be given, since VirtualProtect fails without it.
  REQUIRE(VirtualProtect(area + span, page, PAGE_NOACCESS, &old));
  struct Row {
    const char* what;
    uint32_t available;  // bytes the job gave
    uint32_t declared;   // header size field
  };
  const Row rows[] = {
      {"cut short of its header size", 1000, (uint32_t)profile.size()},
      {"header size larger than the data", (uint32_t)profile.size(), (uint32_t)profile.size() + 100000},
      {"shorter than a header", 100, (uint32_t)profile.size()},
      {"header size below a header", (uint32_t)profile.size(), 64},
  };
  // One zeroed buffer holds the list node with its slot directly behind it. It is aligned to 8
  // because both structures are accessed through casts.
  alignas(8) uint8_t nodeMemory[INLINE_PROFILE_RECORD_BYTES] = {};
  InlineProfileNode* node = (InlineProfileNode*)nodeMemory;
  node->slot = (ProfileSlot*)(nodeMemory + sizeof(InlineProfileNode));
  for (const Row& row : rows) {
    CAPTURE(row.what);
    // The start is moved so that the last available byte touches the barrier: 1000 bytes begin at
    // span - 1000.
    uint8_t* data = area + span - row.available;
    memcpy(data, profile.data(), row.available);
    // The size field is the first four bytes of a profile, so even the row with 100 bytes has room
    // for it.
    PutBigEndian32(data, row.declared);
    node->profile = data;
    node->size = row.available;
    // The node is hooked in directly as a list of one, so index 0 addresses it.
    gInlineProfiles = node;
    messages.Clear();
    CHECK(OpenInlineProfile(0) == 0);
    CHECK(ClassifyInlineProfile(0) == -1);
    CHECK((node->slot->flags & SLOTF_INVALID) != 0);
    CHECK(messages.LastText() == IDS_INLINE_PROFILE_ERROR);
    CHECK(messages.LastExtra() == "Inline profile number 0");
  }
  // The whole profile ending at the guard page opens.
  uint8_t* data = area + span - profile.size();
  memcpy(data, profile.data(), profile.size());
  node->profile = data;
  node->size = (uint32_t)profile.size();
  uint32_t handle = OpenInlineProfile(0);
  CHECK(handle != 0);
  // The test does not clear the slot's flags after the refused rows, so a slot once marked invalid
  // must still take a good profile.
  CHECK(ClassifyInlineProfile(0) == 1);
  // The node lives on this function's stack, so the list must let go of it before the function
  // returns.
  gInlineProfiles = nullptr;
  VirtualFree(area, 0, MEM_RELEASE);
}

TEST_CASE("a missing colour library ends loading with message 310") {
  START_COLOUR_TEST();
  const char* names[] = {"qm-no-such-library.dll", "kernel32.dll"};  // absent, and without the entries
  for (const char* name : names) {
    CAPTURE(name);
    // A library that is still loaded has to go first, or the new name would not be tried.
    UnloadColorManagement();
    gCmsLibraryName = name;
    gJobRecord.state = 0;  // a job error is reported once per job
    messages.Clear();
    CHECK(LoadColorManagement() == 0);
    CHECK(gCmsLoaded == 0);
    CHECK(messages.LastText() == IDS_CMS_NOT_LOADED);
    CHECK(messages.LastCaption() == IDS_CAPTION_ICC_ERROR);
    CHECK(GetColorTransform(12) == 0);
  }
  gCmsLibraryName = QM_CMS_LIBRARY_NAME;
  // Loading must work again after two failures, and it fills the Lab slot with its own profile and
  // intent 4, the absolute one.
  REQUIRE(LoadColorManagement() == 1);
  CHECK(strcmp(gProfileSlots[SLOT_LAB].path, "pslabpcs.icm") == 0);
  CHECK(gProfileSlots[SLOT_LAB].intent == 4);
  char text[200] = "";
  // A null module name means the running program, so the text comes from its own string table. The
  // buffer starts empty, so the search below has a valid string even if loading fails.
  LoadStringA(GetModuleHandleA(nullptr), IDS_CMS_NOT_LOADED, text, sizeof text);
  CHECK(strstr(text, "qmcms.dll") != nullptr);
}
