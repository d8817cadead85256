// The ICC Profile Options sheet: the profile, rendering intent and switch of
// every profile slot and the colour-management switches, edited on two pages
// ("Input Profiles", "Simulation Profiles") that share one binding table, and
// the exchange of its working copies with the active settings. The slots, the
// profile checks and the transforms themselves belong to the colour code.
#include "colour/ColourServices.h"
#include "colour/EncipheredProfiles.h"
#include "colour/ProfileSlots.h"
#include "dialogs/Dialogs.h"
#include "dialogs/DialogsInternal.h"
#include "pipeline/WorkerThreads.h"
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/Files.h"
#include "shell/MainWindow.h"
#include "shell/SettingsVariables.h"
#include <stdio.h>
#include <string.h>

// Profile and switch values pass through three layers: the active settings, the working copies
// (gIccWork and gProfileSlotsEdit), and the dialog's own values (sIcc, sPaths, sInUse) that the
// binding table ties to the controls. Loading fills the working copies from the active settings.
// Applying first marks the slots that differ, then copies the working copies back and invalidates
// the colour transforms if any mark is set. That order matters, because the marks come from
// comparing old with new. Control handlers check a chosen profile, shorten its path and enable or
// disable the controls that depend on it.
int32_t gIccOffForNextPrint;
// 1 while the monitor slot has both a path and its switch on, else 0. It is derived, so
// ExchangeIccNow recomputes it on every load and apply.
int32_t gMonitorProfileActive;

// ---- Working copies ------------------------------------------------------------

// The colour-management switches as the pages edit them, each of the width of
// its active setting.
struct IccProfileWork {
  int32_t ColorBlind;
  int32_t IccOffForNextPrint;
  int32_t StopPrintOnError;
  int16_t TIFFCorrection;
  int16_t UseEmbeddedProfile;
  int32_t UseAutoSpot;
  int32_t MediaTint;
  int16_t LeaveSolid;
  int16_t GreyDataConversion; // 669-671
  int32_t HueLock;
  // The rows divide by a scale of 100 and accept 0 to 10000, so a stored 1250 stands for 12.50 %.
  int16_t HueLockThreshold[4]; // C, M, Y, K in 1/100 %
  int16_t PureHueLock;
  int32_t TrackPure[6];        // cyan, magenta, yellow, red, green, blue
  // This switch and the next are not part of ExchangeSwitches. ExchangeIccNow copies them itself,
  // because they must also be kept in step with their slots' inUse.
  int32_t UseSimulationProfile;
  int32_t UseLABtoLABProfile;
  char DefaultCMSInputPath[256];
  char DefaultCMSOutputPath[256];
};
static IccProfileWork gIccWork;
// Guards the apply direction: gIccWork starts zeroed, and applying it before any load would
// overwrite the active switches with zeros.
static bool sIccLoaded; // the working copies were loaded at least once

// The order must match both the TrackPure indices of IccProfileWork and the run of key ids that
// TRACK counts up from IDS_KEY_TrackPureCyan.
static int32_t* const kTrackPure[6] = {&TrackPureCyan, &TrackPureMagenta, &TrackPureYellow,
                                       &TrackPureRed,  &TrackPureGreen,   &TrackPureBlue};

// Copies active to working when load is nonzero and working to active otherwise. The simulation
// and Lab-to-Lab switches are left to the caller.
static void ExchangeSwitches(int load) {
  IccProfileWork& w = gIccWork;
  ExchangeSetting(load, ColorBlind, w.ColorBlind);
  ExchangeSetting(load, gIccOffForNextPrint, w.IccOffForNextPrint);
  ExchangeSetting(load, StopPrintOnError, w.StopPrintOnError);
  ExchangeSetting(load, TIFFCorrection, w.TIFFCorrection);
  ExchangeSetting(load, UseEmbeddedProfile, w.UseEmbeddedProfile);
  ExchangeSetting(load, UseAutoSpot, w.UseAutoSpot);
  ExchangeSetting(load, MediaTint, w.MediaTint);
  ExchangeSetting(load, LeaveSolid, w.LeaveSolid);
  ExchangeSetting(load, GreyDataConversion, w.GreyDataConversion);
  ExchangeSetting(load, HueLock, w.HueLock);
  for (int i = 0; i < 4; i++) ExchangeSetting(load, HueLockThreshold[i], w.HueLockThreshold[i]);
  ExchangeSetting(load, PureHueLock, w.PureHueLock);
  for (int i = 0; i < 6; i++) ExchangeSetting(load, *kTrackPure[i], w.TrackPure[i]);
  ExchangeText(load, DefaultCMSInputPath, w.DefaultCMSInputPath);
  ExchangeText(load, DefaultCMSOutputPath, w.DefaultCMSOutputPath);
}

static void ComputeMonitorProfileActive() {
  const ProfileSlot& monitor = gProfileSlots[SLOT_OUT_MONITOR];
  gMonitorProfileActive = monitor.path[0] && monitor.inUse ? 1 : 0;
}

// The simulation and Lab-to-Lab switches live in their slots' in-use switch too.
static void MirrorProfileSwitches(int32_t simulation, int32_t labToLab) {
  for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) {
    table[SLOT_SIMULATION].inUse = simulation;
    table[SLOT_LAB_TO_LAB].inUse = labToLab;
  }
}

// Case is ignored, so retyping a path in other capitals does not count as a change.
static bool SamePath(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The CMYK output slot's intent is the stand-alone intent, marked apart.
static bool SlotDiffers(const ProfileSlot& active, const ProfileSlot& edit, bool withIntent = true) {
  return !SamePath(active.path, edit.path) || active.inUse != edit.inUse || (withIntent && active.intent != edit.intent);
}

// Compares the active settings with the working copies, so it must run before either side is
// copied over the other. toActive chooses which table receives the marks. Bits are only added
// here, never cleared, so marks from an earlier call survive.
int MarkChangedIccProfiles(int toActive) {
  ProfileSlot* marked = toActive ? gProfileSlots : gProfileSlotsEdit;
  const IccProfileWork& w = gIccWork;
  const ProfileSlot& simActive = gProfileSlots[SLOT_SIMULATION];
  const ProfileSlot& simEdit = gProfileSlotsEdit[SLOT_SIMULATION];
  // These changes reach every slot, so all of them get marked: colour management or simulation
  // switched over, or the simulation slot itself edited while simulation is active. Editing the
  // simulation slot while simulation stays off marks that slot alone.
  bool all = ColorBlind != w.ColorBlind || UseSimulationProfile != w.UseSimulationProfile ||
             (UseSimulationProfile && SlotDiffers(simActive, simEdit));
  bool labChange = UseLABtoLABProfile != w.UseLABtoLABProfile ||
                   SlotDiffers(gProfileSlots[SLOT_LAB_TO_LAB], gProfileSlotsEdit[SLOT_LAB_TO_LAB]);
  bool intentChange = gProfileSlots[SLOT_OUT_CMYK].intent != gProfileSlotsEdit[SLOT_OUT_CMYK].intent;
  int result = 0;
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
    // The intent is left out of the comparison for the CMYK output slot, where it is the
    // stand-alone intent and gets its own mark below.
    if (all || SlotDiffers(gProfileSlots[slot], gProfileSlotsEdit[slot], slot != SLOT_OUT_CMYK)) {
      marked[slot].flags |= SLOTF_CHANGED;
      result = 1;
    }
    // Relies on the output slots being numbered in one run from CMYK output to monitor, slots 6 to
    // 9 in kSlotControls.
    bool output = slot >= SLOT_OUT_CMYK && slot <= SLOT_OUT_MONITOR;
    if (labChange && (output || slot == SLOT_LAB_TO_LAB)) {
      marked[slot].flags |= SLOTF_LAB_CHANGED;
      result = 1;
    }
    if (intentChange && output) marked[slot].flags |= SLOTF_INTENT_CHANGED; // the result stays as it is
  }
  // A change of the stand-alone intent alone returns 0 although four output slots now carry
  // SLOTF_INTENT_CHANGED. Callers that need to know about that case must look at the flags, as
  // AnySlotMarked does.
  return result;
}

// Any change bit of a slot, the stand-alone intent's included.
static bool AnySlotMarked() {
  const uint32_t bits = SLOTF_CHANGED | SLOTF_LAB_CHANGED | SLOTF_INTENT_CHANGED;
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++)
    if ((gProfileSlots[slot].flags | gProfileSlotsEdit[slot].flags) & bits) return true;
  return false;
}

// The active table keeps its own cached profile buffers (it owns them): a
// working slot takes over path, switch, intent and the change marks only.
static void ApplyWorkingSlots() {
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
    ProfileSlot& active = gProfileSlots[slot];
    const ProfileSlot& edit = gProfileSlotsEdit[slot];
    // The marks are merged by OR, so those already waiting in the active slot are not lost, and
    // the working slot's other flags stay out of the active table.
    active.flags |= edit.flags & (SLOTF_CHANGED | SLOTF_LAB_CHANGED | SLOTF_INTENT_CHANGED);
    active.inUse = edit.inUse;
    active.intent = edit.intent;
    lstrcpynA(active.path, edit.path, sizeof active.path);
  }
}

// Does the exchange on the calling thread. Both directions end with a slot check and a fresh copy
// of the active table into the working one, so the two tables agree on return.
static void ExchangeIccNow(int load) {
  if (load) {
    ExchangeSwitches(1);
    gIccWork.UseSimulationProfile = UseSimulationProfile;
    gIccWork.UseLABtoLABProfile = UseLABtoLABProfile;
    // The whole slots are copied, including their cached buffer fields. The working table merely
    // borrows those buffers; the active table owns them.
    memcpy(gProfileSlotsEdit, gProfileSlots, sizeof gProfileSlots);
    ComputeMonitorProfileActive();
    MirrorProfileSwitches(UseSimulationProfile, UseLABtoLABProfile);
    sIccLoaded = true;
    // Slots an environment restore marked (MarkChangedIccProfiles(1)), the
    // stand-alone intent alone included.
    if (AnySlotMarked()) InvalidateColorTransforms();
  } else {
    if (!sIccLoaded) return; // copies never loaded would switch everything off
    // Both tables are first set to the old switch values, and the next two lines put the new ones
    // into the working table only. A switch changed on the page thus appears as a difference in
    // inUse. With simulation going from 0 to 1, the active slot holds 0 and the working slot 1
    // when the marks are computed.
    MirrorProfileSwitches(UseSimulationProfile, UseLABtoLABProfile);
    gProfileSlotsEdit[SLOT_SIMULATION].inUse = gIccWork.UseSimulationProfile;
    gProfileSlotsEdit[SLOT_LAB_TO_LAB].inUse = gIccWork.UseLABtoLABProfile;
    // Must come before ExchangeSwitches(0): once ColorBlind has been overwritten, its change could
    // no longer be seen. The marks go to the working table and reach the active one through
    // ApplyWorkingSlots.
    MarkChangedIccProfiles(0);
    ExchangeSwitches(0);
    UseSimulationProfile = gIccWork.UseSimulationProfile;
    UseLABtoLABProfile = gIccWork.UseLABtoLABProfile;
    ApplyWorkingSlots();
    ComputeMonitorProfileActive();
    // Runs after the two active switches have taken their new values, so that both tables end up
    // with the applied state.
    MirrorProfileSwitches(UseSimulationProfile, UseLABtoLABProfile);
    // Every change mark invalidates: a change of the stand-alone intent
    // alone must rebuild the transforms from Lab as well.
    if (AnySlotMarked()) InvalidateColorTransforms();
  }
  CheckProfileSlots(-1);
  // Repeated after CheckProfileSlots so that the working table also holds whatever the check
  // changed in the active slots.
  memcpy(gProfileSlotsEdit, gProfileSlots, sizeof gProfileSlots);
}

// The check boxes of an apply come from the user-interface thread: a job's
// end applies the deferred copies on its own thread, and hands this family
// over to the main window (command 27 with the marker below).
enum : LPARAM { kApplyDeferredIcc = 0x1CC0 };

// A load runs on the calling thread. An apply from a thread other than the main window's is sent
// to that window, which answers through OnIccProfileCommand; the caller waits until the settings
// are applied.
void ExchangeIccProfileSettings(int load) {
  if (!load && gMainWindow && GetWindowThreadProcessId(gMainWindow, nullptr) != GetCurrentThreadId()) {
    DWORD_PTR answer = 0;
    // A nonzero return means the window has handled the message, so nothing is left to do. If the
    // call fails or 120000 ms pass, control falls through to the exchange below.
    if (SendMessageTimeoutA(gMainWindow, WM_COMMAND, CMD_ICC_PROFILE_OPTIONS, kApplyDeferredIcc, SMTO_BLOCK, 120000,
                            &answer))
      return;
  }
  ExchangeIccNow(load);
}

// Calls ExchangeIccNow directly for the marker, since the message has already brought it onto the
// window's thread. Any other parameter opens the sheet.
int OnIccProfileCommand(LPARAM parameter) {
  if (parameter == kApplyDeferredIcc) {
    ExchangeIccNow(0);
    return 1;
  }
  return ShowIccProfileSheet();
}

// ---- The binding table -----------------------------------------------------------

// The dialog's own values.
static IccProfileWork sIcc;
// One entry per slot, although the last slot has no controls and so no rows in the table. The 256
// characters match the limit given in PATH_EDIT.
static char sPaths[PROFILE_SLOT_COUNT][256];
static int32_t sInUse[PROFILE_SLOT_COUNT];
// Derived from the profile files for display. Its rows have no working counterpart, so nothing is
// carried back on apply.
static char sDescriptions[PROFILE_SLOT_COUNT][256];
static char sIntentTexts[PROFILE_SLOT_COUNT][256];
// The four intents in list order, ended by 0. Item n stands for intent n + 1, the conversion that
// StartIccTable and ApplyIntents make in opposite directions.
static const int32_t kIntentIds[] = {IDS_INTENT_FIRST, IDS_INTENT_FIRST + 1, IDS_INTENT_FIRST + 2,
                                     IDS_INTENT_FIRST + 3, 0};

// The controls of one slot. Columns: path edit, Find, On/Off (or the switch
// check box of slots 10 and 11), description, device-link text, intent combo
// (0 none).
struct SlotControls {
  // Control ids; 0 means the slot has no such control, and code using link or intent must test for
  // that.
  uint16_t edit, find, onOff, description, link, intent;
};
// The row number is the slot number, so the order must follow the slot constants. Rows 0 to 5 come
// in pairs of one colour space each, which ShowDeviceLink uses when it halves the slot number. The
// last slot has no row.
static const SlotControls kSlotControls[PROFILE_SLOT_COUNT - 1] = {
    {707, 708, 709, 710, 712, 711}, // CMYK vector
    {713, 714, 715, 716, 718, 717}, // CMYK image
    {719, 720, 721, 722, 724, 723}, // RGB vector
    {725, 726, 727, 728, 730, 729}, // RGB image
    {731, 732, 733, 734, 736, 735}, // grey vector
    {737, 738, 739, 740, 742, 741}, // grey image
    {743, 744, 745, 746, 0, 759},   // CMYK output; its intent is the stand-alone intent
    {747, 748, 749, 750, 0, 0},     // RGB output
    {751, 752, 753, 754, 0, 0},     // multi-ink output
    {755, 756, 757, 758, 0, 0},     // monitor
    {761, 762, 760, 763, 0, 764},   // simulation: switch 760
    {766, 769, 765, 768, 0, 767},   // Lab-to-Lab: switch 765
};
// Indexed by slot like kSlotControls. The path, On/Off and intent rows of one slot share its key,
// while the switches of slots 10 and 11 have keys of their own.
static const uint32_t kSlotKeys[PROFILE_SLOT_COUNT - 1] = {
    IDS_KEY_ICCProfileIn_CMYKDrawn, IDS_KEY_ICCProfileIn_CMYKImage, IDS_KEY_ICCProfileIn_RGBDrawn,
    IDS_KEY_ICCProfileIn_RGBImage,  IDS_KEY_ICCProfileIn_GreyDrawn, IDS_KEY_ICCProfileIn_GreyImage,
    IDS_KEY_ICCProfileOut_CMYK,     IDS_KEY_ICCProfileOut_RGB,      IDS_KEY_ICCProfileOut_Spot,
    IDS_KEY_ICCProfileOut_Monitor,  IDS_KEY_ICCProfileSimulation,   IDS_KEY_ICCProfileLABtoLAB,
};

int ColorManagementSwitchHandler(HWND dialog, ControlBinding* row, int phase);
int GreyBlackOnlyHandler(HWND dialog, ControlBinding* row, int phase);
int HueLockSwitchHandler(HWND dialog, ControlBinding* row, int phase);
int PureHueLockSwitchHandler(HWND dialog, ControlBinding* row, int phase);
int ProfilePathEditHandler(HWND dialog, ControlBinding* row, int phase);
int FindProfileHandler(HWND dialog, ControlBinding* row, int phase);
int ProfileOnOffHandler(HWND dialog, ControlBinding* row, int phase);
int ProfileSwitchHandler(HWND dialog, ControlBinding* row, int phase);

static SettingsKey* const kColour = SettingsSectionRow(IDS_SECTION_COLOR_CONTROLS);

// Fills a binding in member order; every row of the sheet belongs to the same settings section.
#define ROW(id, kind, value, working, flags, width, scale, minimum, maximum, handler, key) \
  {id, kind, value, working, flags, width, scale, minimum, maximum, handler, 0, kColour, key}
// The width must be the size in bytes of the field: 4 for the int32_t members and 2 for the
// int16_t ones. A wrong width would touch a neighbouring field or only half of the value.
#define SWITCH(id, field, width, handler, key) \
  ROW(id, BIND_KIND_CHECK, &sIcc.field, &gIccWork.field, BIND_APPLY_DISABLED, width, 1, -1, 0, handler, key)
// The three buttons share one value, which holds the control id of the chosen button; hence the
// range 669 to 671.
#define GREY_RADIO(id) \
  ROW(id, BIND_KIND_RADIO, &sIcc.GreyDataConversion, &gIccWork.GreyDataConversion, BIND_APPLY_DISABLED, 2, 1, 669, \
      671, nullptr, IDS_KEY_GreyDataConversion)
#define THRESHOLD(id, i) \
  ROW(id, BIND_KIND_EDIT, &sIcc.HueLockThreshold[i], &gIccWork.HueLockThreshold[i], BIND_APPLY_DISABLED, 2, 100, 0, \
      10000, nullptr, IDS_KEY_HueLockThreshold)
#define TRACK(id, i) \
  ROW(id, BIND_KIND_CHECK, &sIcc.TrackPure[i], &gIccWork.TrackPure[i], BIND_APPLY_DISABLED, 4, 1, -1, 0, nullptr, \
      IDS_KEY_TrackPureCyan + (i))
// The scale column carries the slot number here and in the other slot rows, which is how the
// shared handlers learn which slot they serve.
#define PATH_EDIT(s) \
  ROW(kSlotControls[s].edit, BIND_KIND_EDIT, sPaths[s], gProfileSlotsEdit[s].path, BIND_TEXT | BIND_APPLY_DISABLED, 2, \
      s, -1, 256, ProfilePathEditHandler, kSlotKeys[s])
#define FIND(s) ROW(kSlotControls[s].find, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, s, -1, 0, FindProfileHandler, 0)
#define ON_OFF(s) \
  ROW(kSlotControls[s].onOff, BIND_KIND_BUTTON, &sInUse[s], &gProfileSlotsEdit[s].inUse, \
      BIND_BUTTON_VALUE | BIND_APPLY_DISABLED, 4, s, -1, 0, ProfileOnOffHandler, kSlotKeys[s])
#define DESCRIPTION(s) ROW(kSlotControls[s].description, BIND_KIND_TEXT, sDescriptions[s], nullptr, BIND_TEXT, 2, s, -1, 256, nullptr, 0)
// A combo row uses its columns differently: value points to the string ids, the working column to
// a text buffer, and width holds the selected item, starting at 0 and set when the sheet opens.
#define INTENT(s) \
  ROW(kSlotControls[s].intent, BIND_KIND_COMBO, (void*)kIntentIds, sIntentTexts[s], BIND_STRING_IDS, 0, s, 0, 4, \
      OptionComboHandler, kSlotKeys[s])
#define INPUT_SLOT(s) PATH_EDIT(s), FIND(s), ON_OFF(s), DESCRIPTION(s), INTENT(s)
#define OUTPUT_SLOT(s) PATH_EDIT(s), FIND(s), ON_OFF(s), DESCRIPTION(s)
// Slots 10 and 11 have a check box in place of the On/Off button, bound to a switch in
// IccProfileWork and not to the slot's inUse.
#define SWITCHED_SLOT(s, field, key) \
  PATH_EDIT(s), FIND(s), SWITCH(kSlotControls[s].onOff, field, 4, ProfileSwitchHandler, key), DESCRIPTION(s), INTENT(s)

// Not const, because the width of the combo rows changes with the selection. Both pages use the
// whole table, so each page meets rows whose controls lie on the other one.
static ControlBinding kIccTable[] = {
    SWITCH(661, ColorBlind, 4, ColorManagementSwitchHandler, IDS_KEY_ColorBlind),
    SWITCH(662, IccOffForNextPrint, 4, ColorManagementSwitchHandler, 0),
    SWITCH(663, StopPrintOnError, 4, nullptr, IDS_KEY_StopPrintOnError),
    SWITCH(664, TIFFCorrection, 2, nullptr, IDS_KEY_TIFFCorrection),
    SWITCH(665, UseEmbeddedProfile, 2, nullptr, IDS_KEY_UseEmbeddedProfile),
    SWITCH(666, UseAutoSpot, 4, nullptr, IDS_KEY_UseAutoSpot),
    SWITCH(667, MediaTint, 4, nullptr, IDS_KEY_MediaTint),
    SWITCH(668, LeaveSolid, 2, GreyBlackOnlyHandler, IDS_KEY_LeaveSolid),
    GREY_RADIO(669), GREY_RADIO(670), GREY_RADIO(671),
    SWITCH(672, HueLock, 4, HueLockSwitchHandler, IDS_KEY_HueLock),
    THRESHOLD(680, 0), THRESHOLD(681, 1), THRESHOLD(682, 2), THRESHOLD(683, 3),
    SWITCH(673, PureHueLock, 2, PureHueLockSwitchHandler, IDS_KEY_PureHueLock),
    TRACK(674, 0), TRACK(675, 1), TRACK(676, 2), TRACK(677, 3), TRACK(678, 4), TRACK(679, 5),
    INPUT_SLOT(0), INPUT_SLOT(1), INPUT_SLOT(2), INPUT_SLOT(3), INPUT_SLOT(4), INPUT_SLOT(5),
    PATH_EDIT(6), FIND(6), ON_OFF(6), DESCRIPTION(6), INTENT(6),
    OUTPUT_SLOT(7), OUTPUT_SLOT(8), OUTPUT_SLOT(9),
    SWITCHED_SLOT(10, UseSimulationProfile, IDS_KEY_UseSimulationProfile),
    SWITCHED_SLOT(11, UseLABtoLABProfile, IDS_KEY_UseLABtoLABProfile),
    ROW(702, BIND_KIND_EDIT, sIcc.DefaultCMSInputPath, gIccWork.DefaultCMSInputPath, BIND_TEXT | BIND_APPLY_DISABLED, 2,
        1, -1, 256, nullptr, IDS_KEY_DefaultCMSInputPath),
    ROW(704, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, BrowseEditFolderHandler, 0),
    ROW(703, BIND_KIND_EDIT, sIcc.DefaultCMSOutputPath, gIccWork.DefaultCMSOutputPath,
        BIND_TEXT | BIND_APPLY_DISABLED, 2, 1, -1, 256, nullptr, IDS_KEY_DefaultCMSOutputPath),
    ROW(705, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, BrowseEditFolderHandler, 0),
    ROW(706, BIND_KIND_BUTTON, nullptr, nullptr, 0, 2, 1, -1, 0, nullptr, 0),
};
#define COUNT(table) ((int)(sizeof table / sizeof table[0]))
// The sum is 23 switch, radio and threshold rows, 30 for the six input slots, 5 for CMYK output,
// 12 for the other outputs, 10 for the two switched slots and 5 for the folders and the last
// button.
static_assert(COUNT(kIccTable) == 85, "the ICC sheet binds 85 rows");

// Intent combos: the chosen item becomes the working slot's intent.
static void ApplyIntents(HWND, ControlBinding* table, int count) {
  for (int i = 0; i < count; i++)
    if (table[i].kind == BIND_KIND_COMBO) gProfileSlotsEdit[table[i].scale].intent = table[i].width + 1;
}

// ---- Enabling ---------------------------------------------------------------------

static int SlotOfControl(int id) {
  for (int s = 0; s < PROFILE_SLOT_COUNT - 1; s++) {
    const SlotControls& c = kSlotControls[s];
    if (id == c.edit || id == c.find || id == c.description || id == c.link || id == c.intent) return s;
  }
  return -1;
}

// Reads the dialog's values, not the working copies, so the answer follows what the user has just
// clicked. The last two slots with controls keep their state in sIcc and not in sInUse.
static bool SlotSwitchOn(int slot) {
  if (slot == SLOT_SIMULATION) return sIcc.UseSimulationProfile != 0;
  if (slot == SLOT_LAB_TO_LAB) return sIcc.UseLABtoLABProfile != 0;
  return sInUse[slot] != 0;
}

// A control missing from this page is skipped, which is normal because the slots are spread over
// two pages.
static void EnableControl(HWND dialog, int id, bool on) {
  HWND control = GetDlgItem(dialog, id);
  if (control) EnableWindow(control, on);
}

// Every control of the page follows ColorBlind and the next-print switch;
// the controls of a slot whose switch is off stay disabled.
static void EnableIccControls(HWND dialog) {
  bool managed = sIcc.ColorBlind && !sIcc.IccOffForNextPrint;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(child);
    // The master switch has to stay enabled to turn colour management back on, and the default
    // folder controls do not depend on it.
    if (id == 661 || (id >= 702 && id <= 706)) continue;
    bool on = managed;
    // Depends on ColorBlind alone. If it followed managed, ticking it would disable it and it
    // could not be cleared again.
    if (id == 662) on = sIcc.ColorBlind != 0;
    int slot = SlotOfControl(id);
    if (slot >= 0 && slot != SLOT_OUT_CMYK) on = on && SlotSwitchOn(slot);
    EnableWindow(child, on);
  }
}

static void ShowOnOffText(HWND dialog, int slot) {
  // The simulation and Lab-to-Lab switches are check boxes with a fixed label, which an On or Off
  // text would overwrite.
  if (slot >= SLOT_SIMULATION) return;
  char text[32] = "";
  LoadStringA(gResourceInstance, sInUse[slot] ? IDS_PROFILE_ON : IDS_PROFILE_OFF, text, sizeof text);
  SetDlgItemTextA(dialog, kSlotControls[slot].onOff, text);
}

int ColorManagementSwitchHandler(HWND dialog, ControlBinding*, int) {
  EnableIccControls(dialog);
  return 1;
}

// The grey, hue-lock and pure-colour switches have no control of their own on
// the pages: their rows only carry the settings.
int GreyBlackOnlyHandler(HWND, ControlBinding*, int) { return 1; }
int HueLockSwitchHandler(HWND, ControlBinding*, int) { return 1; }
int PureHueLockSwitchHandler(HWND, ControlBinding*, int) { return 1; }

// ---- Profile paths -----------------------------------------------------------------

static const char* NamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

static void ShowDeviceLink(HWND dialog, int slot) {
  int id = kSlotControls[slot].link;
  if (!id) return;
  char text[64] = "";
  // The link flags are read from the active table, even while the path is still being edited.
  uint32_t flags = gProfileSlots[slot].flags;
  if (flags & SLOTF_LINK) {
    static const char* const kSpaces[3] = {"CMYK", "RGB", "GRAY"};
    const char* out = (flags & SLOTF_LINK_CMYK) ? "CMYK" : (flags & SLOTF_LINK_RGB) ? "RGB"
                      : (flags & SLOTF_LINK_GREY) ? "GRAY" : "6CLR";
    char label[32] = "";
    LoadStringA(gResourceInstance, IDS_DEVICE_LINK, label, sizeof label);
    // Halving the slot number picks the input space: slots 0 and 1 give CMYK, 2 and 3 RGB, 4 and 5
    // GRAY. Later slots have no link control and returned above, so the index stays within the
    // array.
    snprintf(text, sizeof text, "%s %s -> %s", label, kSpaces[slot / 2], out);
  }
  // Also reached with an empty text, which clears the line when the slot no longer holds a device
  // link.
  SetDlgItemTextA(dialog, id, text);
}

// A profile in the folder tree of CMSSearchPath is kept by its bare name, as
// long as that name leads back to this very file: the slot finds a bare name
// by a tree search, which would take another file of the same name that lies
// earlier in the tree (or in the slot's default folder).
static void ShortenProfileName(int slot, char* path) {
  // Works in three steps: locate the chosen file, test that its folder lies under CMSSearchPath,
  // then look up the bare name and compare the results. Any failure leaves path as it was.
  char chosen[MAX_PATH];
  if (!CMSSearchPath[0] || !FindSlotProfileFile(path, slot, chosen, sizeof chosen)) return;
  char folder[MAX_PATH], search[MAX_PATH + 2];
  lstrcpynA(folder, chosen, sizeof folder);
  if (!ReduceToFolder(folder)) return;
  lstrcpynA(search, CMSSearchPath, MAX_PATH);
  size_t fl = strlen(folder), sl = strlen(search);
  // Both folders get a closing backslash before the prefix test; without it "C:\ICC2" would pass
  // as lying under "C:\ICC".
  if (fl && folder[fl - 1] != '\\' && fl + 1 < sizeof folder) strcat(folder, "\\");
  if (sl && search[sl - 1] != '\\') strcat(search, "\\");
  sl = strlen(search);
  // Compares the first sl characters only, so subfolders match too: for "C:\ICC\" that is 7
  // characters, and "C:\ICC\Old\" is accepted.
  if (strlen(folder) < sl || CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, folder, (int)sl, search, (int)sl) !=
                                 CSTR_EQUAL)
    return;
  char bare[MAX_PATH], found[MAX_PATH];
  lstrcpynA(bare, NamePart(chosen), sizeof bare);
  if (!FindSlotProfileFile(bare, slot, found, sizeof found)) return;
  char fullFound[MAX_PATH], fullChosen[MAX_PATH];
  // Both results are turned into full paths first, since the same file may be found in a relative
  // and in an absolute spelling.
  if (!GetFullPathNameA(found, sizeof fullFound, fullFound, nullptr) ||
      !GetFullPathNameA(chosen, sizeof fullChosen, fullChosen, nullptr) || lstrcmpiA(fullFound, fullChosen) != 0)
    return;
  lstrcpynA(path, NamePart(fullFound), 256);
  ProfileSlot& active = gProfileSlots[slot];
  // The cached buffer's recorded path is renamed along with the profile, in both tables, so it
  // agrees with the shortened path that the slot now keeps.
  if ((active.flags & SLOTF_BUFFER_CACHED) && CheckProfileBufferSize(active.buffer, active.size))
    for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) lstrcpynA(table[slot].cachedPath, path, 256);
}

// Checks an edited path in phase 1 and lets other phases pass. An accepted path may be shortened
// in place and a refused one is replaced by the working slot's path, so the caller must read the
// buffer again. The result is 1 in either case.
int ProfilePathEditHandler(HWND dialog, ControlBinding* row, int phase) {
  if (phase != 1) return 1;
  int slot = row->scale;
  char* path = (char*)row->value;
  // An empty path, or one in a slot that is switched off, is accepted without a check.
  if (!path[0] || !SlotSwitchOn(slot)) return 1;
  int fits = ClassifySlotProfile(path, slot);
  // 1 means the profile fits the slot and 0 that its colour space is wrong. For other results
  // SLOTF_INVALID tells an unusable profile from a file that was not found.
  if (fits != 1) {
    bool invalid = (gProfileSlots[slot].flags & SLOTF_INVALID) != 0;
    UINT text = fits == 0 ? IDS_PROFILE_WRONG_SPACE : invalid ? IDS_PROFILE_NOT_VALID : IDS_FILE_NOT_FOUND;
    MessageBeep(MB_ICONEXCLAMATION);
    ShowMessageBox(gResourceInstance, dialog, text, IDS_CAPTION_ICC_ERROR, path, MB_ICONWARNING);
    // Cleared once reported, so that a refused candidate does not leave the active slot marked as
    // invalid.
    gProfileSlots[slot].flags &= ~SLOTF_INVALID;
    lstrcpynA(path, gProfileSlotsEdit[slot].path, 256);
    return 1;
  }
  GetProfileDescription(path, sDescriptions[slot], sizeof sDescriptions[slot], slot);
  SetDlgItemTextA(dialog, kSlotControls[slot].description, sDescriptions[slot]);
  ShowDeviceLink(dialog, slot);
  // Comes last, so the description and the link text are obtained with the path as it was entered.
  ShortenProfileName(slot, path);
  return 1;
}

int FindProfileHandler(HWND dialog, ControlBinding* row, int) {
  int slot = row->scale;
  // The six input slots and Lab-to-Lab start in the input folder; the outputs and the simulation
  // use the output folder.
  bool inputFolder = slot <= SLOT_GREY_IMAGE || slot == SLOT_LAB_TO_LAB;
  char* folder = inputFolder ? InputCMSPath : OutputCMSPath;
  char current[MAX_PATH];
  if (FindSlotProfileFile(sPaths[slot], slot, current, sizeof current) && ReduceToFolder(current)) {
    size_t length = strlen(current);
    if (length && current[length - 1] != '\\' && length + 1 < 256) strcat(current, "\\");
    // folder points at the global setting itself, so the folder of the slot's current profile is
    // remembered even if the file dialog is then cancelled.
    lstrcpynA(folder, current, 256);
  }
  char path[2048], name[256];
  lstrcpynA(path, sPaths[slot], sizeof path);
  lstrcpynA(name, NamePart(sPaths[slot]), sizeof name);
  if (!ShowFileDialog(dialog, path, name, folder, "icc", FILEDLG_ICC | FILEDLG_OPEN | FILEDLG_KEEP_FOLDER)) return 1;
  ControlBinding* edit = FindBindingRow(kIccTable, COUNT(kIccTable), kSlotControls[slot].edit);
  lstrcpynA(sPaths[slot], path, sizeof sPaths[slot]);
  // Called directly with phase 1, so a picked file goes through the same checks as a typed path.
  // The edit control is refreshed afterwards because the handler may have shortened or restored
  // the path.
  ProfilePathEditHandler(dialog, edit, 1);
  ShowEditControl(dialog, edit);
  SetFocus(GetDlgItem(dialog, kSlotControls[slot].edit));
  return 1;
}

// Applies the enabling rule to a single slot after its switch has changed. The On/Off control is
// not in the list and keeps its state.
static void EnableSlot(HWND dialog, int slot) {
  bool on = SlotSwitchOn(slot) && sIcc.ColorBlind && !sIcc.IccOffForNextPrint;
  const SlotControls& c = kSlotControls[slot];
  for (int id : {c.edit, c.find, c.description, c.link, c.intent})
    if (id) EnableControl(dialog, id, on);
}

// Flips the switch, then verifies the profile when the slot has just been turned on. An empty path
// leaves the slot on, and a failed check turns it off again before the controls are enabled.
int ProfileOnOffHandler(HWND dialog, ControlBinding* row, int) {
  int slot = row->scale;
  sInUse[slot] = !sInUse[slot];
  ShowOnOffText(dialog, slot);
  if (sInUse[slot] && sIcc.ColorBlind) {
    char path[256];
    // Taken from the control and not from sPaths, so the check sees the text currently shown.
    GetDlgItemTextA(dialog, kSlotControls[slot].edit, path, sizeof path);
    if (path[0] && !CheckProfileSlot(path, slot)) {
      sInUse[slot] = 0; // the check switched the slot off
      ShowOnOffText(dialog, slot);
    }
  }
  EnableSlot(dialog, slot);
  return 1;
}

// Unlike the On/Off buttons, nothing is toggled here: SlotSwitchOn takes the state from the check
// box's value in sIcc.
int ProfileSwitchHandler(HWND dialog, ControlBinding* row, int) {
  EnableSlot(dialog, row->scale);
  return 1;
}

// ---- The pages ---------------------------------------------------------------------

static const DialogLabel kInputLabels[] = {
    {LABEL_CONTROL, 0, 7200, IDS_ICC_LABEL_FIRST + 0},  {LABEL_CONTROL, 0, 7201, IDS_ICC_LABEL_FIRST + 1},
    {LABEL_CONTROL, 0, 7202, IDS_ICC_LABEL_FIRST + 2},  {LABEL_CONTROL, 0, 7203, IDS_ICC_LABEL_FIRST + 3},
    {LABEL_CONTROL, 0, 7204, IDS_ICC_LABEL_FIRST + 4},  {LABEL_CONTROL, 0, 7205, IDS_ICC_LABEL_FIRST + 5},
    {LABEL_CONTROL, 0, 7206, IDS_ICC_LABEL_FIRST + 6},  {LABEL_CONTROL, 0, 7207, IDS_ICC_LABEL_FIRST + 7},
    {LABEL_CONTROL, 0, 7208, IDS_ICC_LABEL_FIRST + 8},  {LABEL_CONTROL, 0, 665, IDS_ICC_LABEL_FIRST + 9},
    {LABEL_CONTROL, 0, 708, IDS_LABEL_FIND},            {LABEL_CONTROL, 0, 714, IDS_LABEL_FIND},
    {LABEL_CONTROL, 0, 720, IDS_LABEL_FIND},            {LABEL_CONTROL, 0, 726, IDS_LABEL_FIND},
    {LABEL_CONTROL, 0, 732, IDS_LABEL_FIND},            {LABEL_CONTROL, 0, 738, IDS_LABEL_FIND},
};
static const DialogLabel kSimulationLabels[] = {
    {LABEL_CONTROL, 0, 7210, IDS_ICC_LABEL_FIRST + 10}, {LABEL_CONTROL, 0, 7211, IDS_ICC_LABEL_FIRST + 11},
    {LABEL_CONTROL, 0, 760, IDS_ICC_LABEL_FIRST + 12},  {LABEL_CONTROL, 0, 7212, IDS_ICC_LABEL_FIRST + 7},
    {LABEL_CONTROL, 0, 7213, IDS_ICC_LABEL_FIRST + 8},  {LABEL_CONTROL, 0, 762, IDS_LABEL_FIND},
};

// Shows every row of the shared table on a page, with the intent combos
// emptied first, and the enabling that follows.
static void ShowIccPage(HWND page) {
  // A combo keeps its entries while the page exists, so filling it again on a later visit would
  // list the intents twice.
  for (int i = 0; i < COUNT(kIccTable); i++)
    if (kIccTable[i].kind == BIND_KIND_COMBO) SendDlgItemMessageA(page, kIccTable[i].controlId, CB_RESETCONTENT, 0, 0);
  CollectUnitControls(kIccTable, COUNT(kIccTable));
  ShowDialogControls(page, kIccTable, COUNT(kIccTable));
  for (int slot = 0; slot < SLOT_SIMULATION; slot++) {
    ShowOnOffText(page, slot);
    ShowDeviceLink(page, slot);
  }
  EnableIccControls(page);
}

// Runs once per opening, from the first page, and prepares the values for both pages. The slots
// are checked before their values are loaded, and the descriptions follow because they need sPaths
// filled.
static void StartIccTable(HWND page) {
  static const DialogTableSteps steps = {kIccTable, DIALOG_KIND_ICC_PROFILE, nullptr, nullptr, ApplyIntents, nullptr};
  RegisterDialogTable(steps);
  CheckProfileSlots(-1);
  for (int i = 0; i < COUNT(kIccTable); i++) {
    ControlBinding& row = kIccTable[i];
    // The reverse of ApplyIntents: intent 3 selects item 2. The mask keeps the index within the
    // four items, so an intent of 0 would select item 3.
    if (row.kind == BIND_KIND_COMBO) row.width = (uint16_t)((gProfileSlotsEdit[row.scale].intent - 1) & 3);
    // Descriptions are rebuilt below only for slots in use with a path, so texts from an earlier
    // opening have to be emptied here.
    if (row.kind == BIND_KIND_TEXT && row.value) ((char*)row.value)[0] = 0;
  }
  LoadControlValues(page, kIccTable, COUNT(kIccTable));
  // Descriptions of the profiles the slots hold.
  for (int slot = 0; slot < SLOT_LAB; slot++)
    if (sPaths[slot][0] && gProfileSlotsEdit[slot].inUse)
      GetProfileDescription(sPaths[slot], sDescriptions[slot], sizeof sDescriptions[slot], slot);
  SaveComboSelections(kIccTable, COUNT(kIccTable));
}

// The page procedure both pages share; first marks the page whose OK applies
// the shared table (the table is applied once, whatever pages were visited).
static INT_PTR IccPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, bool first) {
  switch (message) {
  case WM_INITDIALOG:
    // The input page sets up the shared table. The simulation page loads nothing but its labels
    // and relies on the values already being there.
    if (first) {
      BeginTableDialog(page, 134, kInputLabels, COUNT(kInputLabels), kIccTable, COUNT(kIccTable), 0);
      StartIccTable(page);
    } else {
      LoadDialogLabels(page, kSimulationLabels, COUNT(kSimulationLabels));
    }
    return TRUE;
  case WM_NOTIFY:
    return HandleSheetPageNotify(page, (NMHDR*)lParam, kIccTable, COUNT(kIccTable), first, first ? 140 : 141,
                                 ShowIccPage);
  case WM_COMMAND: return HandleDialogCommand(page, wParam, lParam, kIccTable, COUNT(kIccTable));
  }
  return FALSE;
}

INT_PTR CALLBACK InputProfilesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return IccPageMessage(page, message, wParam, lParam, true);
}

INT_PTR CALLBACK SimulationProfilePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return IccPageMessage(page, message, wParam, lParam, false);
}

// The input page comes first because its initialisation fills the table. The sheet receives
// ExchangeIccProfileSettings to move the working copies in and out of the active settings.
int ShowIccProfileSheet() {
  static const SheetPage pages[] = {
      {IDD_INPUT_PROFILES, IDS_PAGE_INPUT_PROFILES, InputProfilesPageProc},
      {IDD_SIMULATION_PROFILES, IDS_PAGE_SIMULATION_PROFILES, SimulationProfilePageProc},
  };
  return ShowOptionSheet(pages, 2, IDS_TITLE_ICC_SHEET, ExchangeIccProfileSettings);
}
