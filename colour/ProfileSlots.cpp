// Profile slots and colour transforms. Loads the colour-management library
// "qmcms.dll" and takes its entries by name; finds, opens and classifies the
// profile of each of the 13 slots; builds the 48 colour transforms between
// slots on first use and drops them when a slot changes; and lets a profile
// embedded in a job stand in for the input slot of its colour kind.
//
// Transforms are used by the RIP thread (colour hooks) and the band thread at
// once: evaluations hold gTransformLock shared, and every change of the table
// (build, free, invalidate) holds it exclusively, so no transform is freed or
// rebuilt while another thread evaluates it.
#include "colour/ProfileSlots.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "colour/ColourEvaluation.h"
#include "colour/ColourServices.h"
#include "colour/ColourLibrary.h"
#include "resources/plovadlg.h"
#include "shell/ByteOrder.h"

// Keeps the profile slots and turns pairs of them into transform handles on demand.
// LoadColorManagement must run first: it takes the library's entries, fills the fixed pairs and
// repairs the slot intents; UnloadColorManagement undoes this in reverse. GetColorTransform
// decides whether an entry has to be built or replaced, BuildColorTransform opens the profiles
// through OpenSlotProfile or OpenInlineProfile and chains them, and EvaluateColorTransform uses
// the resulting handle. A build that fails leaves a mark on the entry, so it is not tried again
// until the entry is freed or its slots are looked at anew by InvalidateColorTransforms.
ProfileSlot gProfileSlots[PROFILE_SLOT_COUNT];
ProfileSlot gProfileSlotsEdit[PROFILE_SLOT_COUNT];
ColorTransform gColorTransforms[COLOR_TRANSFORM_COUNT];
// Goes up whenever a handle is set or an entry is freed, so a remembered value shows whether the
// table has changed since.
uint32_t gColorTransformGeneration = 0;
InlineProfileState gInlineProfileState;
InlineProfileNode* gInlineProfiles;
int32_t gInlineProfileActive;
int32_t gCmsLoaded;
uint32_t gCmsSession;

const char* gCmsLibraryName = QM_CMS_LIBRARY_NAME;
static HMODULE gCmsLibrary;
// Nodes AddInlineProfile allocated; the readers' own blocks stay theirs.
static std::vector<InlineProfileNode*> gOwnedInlineNodes;
// An SRW lock cannot be taken twice by one thread, so code running under it must use
// FreeColorTransformLocked and BuildColorTransform, not FreeColorTransform or GetColorTransform.
static SRWLOCK gTransformLock = SRWLOCK_INIT;

// ---- The library's entries ----

static SpInitializeFn SpInitialize;
static SpTerminateFn SpTerminate;
static SpProfileLoadProfileFn SpProfileLoadProfile;
static SpProfileLoadFromBufferFn SpProfileLoadFromBuffer;
static SpProfileFreeFn SpProfileFree;
static SpProfileGetHeaderFn SpProfileGetHeader;
static SpTagExistsFn SpTagExists;
static SpTagGetByIdFn SpTagGetById;
static SpTagFreeFn SpTagFree;
static SpXformGetFn SpXformGet;
static SpCombineXformsFn SpCombineXforms;
static SpEvaluateFn SpEvaluate;
static SpXformFreeFn SpXformFree;
static SpGetErrorTextFn SpGetErrorText;
static SpTagGetIdNameFn SpTagGetIdName;

// Pairs an export with the static pointer it fills, so that loading and forgetting walk the same
// table.
struct LibraryEntry {
  const char* name;  // exported name
  FARPROC* address;  // where the entry goes
};

// Every entry must be present: one missing fails the load.
static const LibraryEntry kLibraryEntries[] = {
    {"SpInitialize", (FARPROC*)&SpInitialize},
    {"SpTerminate", (FARPROC*)&SpTerminate},
    {"SpProfileLoadProfile", (FARPROC*)&SpProfileLoadProfile},
    {"SpProfileLoadFromBuffer", (FARPROC*)&SpProfileLoadFromBuffer},
    {"SpProfileFree", (FARPROC*)&SpProfileFree},
    {"SpProfileGetHeader", (FARPROC*)&SpProfileGetHeader},
    {"SpTagExists", (FARPROC*)&SpTagExists},
    {"SpTagGetById", (FARPROC*)&SpTagGetById},
    {"SpTagFree", (FARPROC*)&SpTagFree},
    {"SpXformGet", (FARPROC*)&SpXformGet},
    {"SpCombineXforms", (FARPROC*)&SpCombineXforms},
    {"SpEvaluate", (FARPROC*)&SpEvaluate},
    {"SpXformFree", (FARPROC*)&SpXformFree},
    {"SpGetErrorText", (FARPROC*)&SpGetErrorText},
    {"SpTagGetIdName", (FARPROC*)&SpTagGetIdName},
};

// ---- Slot and transform tables ----

struct SlotRole {
  uint8_t defaultIntent;  // intent given to a slot without a path or a valid intent
  uint8_t inputFolder;    // 1: default folder DefaultCMSInputPath, else DefaultCMSOutputPath
};

// One row per slot, in slot order.
static const SlotRole kSlotRoles[PROFILE_SLOT_COUNT] = {
    {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1},  // inputs 0-5
    {1, 0}, {1, 0}, {1, 0}, {1, 0},                  // outputs 6-9
    {4, 0},                                          // simulation
    {4, 0},                                          // Lab-to-Lab
    {4, 0},                                          // Lab
};

static const char kLabProfileName[] = "pslabpcs.icm";

// Fills the fixed source and destination pairs of the transform table.
static void SetTransformPairs() {
  // Clears the handles without freeing them, so it may run only while the table holds none, as
  // after a fresh library load.
  memset(gColorTransforms, 0, sizeof gColorTransforms);
  // Six inputs by four outputs make 24 entries; input 2 to the second output is base + 4 * 2 + 1 =
  // base + 9.
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 4; j++) {
      gColorTransforms[XFORM_DEVICE_BASE + 4 * i + j].source = (uint8_t)i;
      gColorTransforms[XFORM_DEVICE_BASE + 4 * i + j].destination = (uint8_t)(SLOT_OUT_CMYK + j);
    }
  for (int s = 0; s < 10; s++) {
    gColorTransforms[XFORM_TO_LAB_BASE + s].source = (uint8_t)s;
    // XFORM_SLOT_LAB stands for Lab as an end of a pair; BuildColorTransform replaces it with the
    // real slot.
    gColorTransforms[XFORM_TO_LAB_BASE + s].destination = XFORM_SLOT_LAB;
  }
  for (int j = 0; j < 4; j++) {
    gColorTransforms[XFORM_LAB_TO_OUTPUT_BASE + j] = {XFORM_SLOT_LAB, (uint8_t)(SLOT_OUT_CMYK + j), 0, 0, 0, 0};
    gColorTransforms[XFORM_OUTPUT_TO_LAB_ABS_BASE + j] = {(uint8_t)(SLOT_OUT_CMYK + j), XFORM_SLOT_LAB, 0, 0, 0, 0};
    gColorTransforms[XFORM_LAB_TO_OUTPUT_ABS_BASE + j] = {XFORM_SLOT_LAB, (uint8_t)(SLOT_OUT_CMYK + j), 0, 0, 0, 0};
  }
  gColorTransforms[XFORM_SIMULATION_TO_LAB] = {SLOT_SIMULATION, XFORM_SLOT_LAB, 0, 0, 0, 0};
  gColorTransforms[XFORM_LABTOLAB_TO_LAB] = {SLOT_LAB_TO_LAB, XFORM_SLOT_LAB, 0, 0, 0, 0};
}

// ---- Library errors ----

void GetCmsErrorText(int32_t code, char* buffer, int size) {
  // Emptied first, so the caller gets an empty string when the library is not loaded. The size
  // must be at least 1.
  buffer[0] = 0;
  if (SpGetErrorText) SpGetErrorText(code, size, buffer);
  buffer[size - 1] = 0;
}

static int FreeColorTransformLocked(int index, int32_t* failure);

// ---- Loading and unloading ----

static void ForgetLibraryEntries() {
  // Null pointers are how GetCmsErrorText, GetProfileTag, FreeColorTransformLocked and
  // EvaluateColorTransform recognise an unloaded library.
  for (const LibraryEntry& entry : kLibraryEntries) *entry.address = nullptr;
}

// Loads "qmcms.dll" from "System" under the program folder, else by the
// normal search; 1 when every entry was found.
static int LoadCmsLibrary() {
  char path[300];
  snprintf(path, sizeof path, "%sSystem\\%s", gProgramDir, gCmsLibraryName);
  path[sizeof path - 1] = 0;
  gCmsLibrary = LoadLibraryA(path);
  if (!gCmsLibrary) gCmsLibrary = LoadLibraryA(gCmsLibraryName);
  if (!gCmsLibrary) return 0;
  for (const LibraryEntry& entry : kLibraryEntries) {
    *entry.address = GetProcAddress(gCmsLibrary, entry.name);
    // Entries found so far point into the module being released, so all of them are cleared again.
    if (!*entry.address) {
      FreeLibrary(gCmsLibrary);
      gCmsLibrary = nullptr;
      ForgetLibraryEntries();
      return 0;
    }
  }
  return 1;
}

int LoadColorManagement() {
  if (!LoadCmsLibrary()) {
    ReportJobError(IDS_CMS_NOT_LOADED, IDS_CAPTION_ICC_ERROR, 1, 0);
    return 0;
  }
  int32_t code = SpInitialize(&gCmsSession, 0, 0);
  if (code != 0) {
    gCmsSession = 0;
    // Reported before the library is released, while its error texts can still be fetched.
    ShowCmsError(code);
    FreeLibrary(gCmsLibrary);
    gCmsLibrary = nullptr;
    ForgetLibraryEntries();
    return 0;
  }
  SetTransformPairs();
  FreeColorRowBuffer(0);
  FreeColorRowBuffer(1);
  gCmsLoaded = 1;
  // The Lab slot is not a user choice: path, intent and use are set afresh at every load.
  ProfileSlot& lab = gProfileSlots[SLOT_LAB];
  lstrcpynA(lab.path, kLabProfileName, sizeof lab.path);
  lab.intent = INTENT_ABSOLUTE_COLORIMETRIC;
  lab.inUse = 1;
  bool changed = false;
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
    ProfileSlot& record = gProfileSlots[slot];
    // The CMYK output keeps a valid intent even without a path, because BuildColorTransform uses
    // that intent for transforms that start from plain Lab.
    bool noPath = record.path[0] == 0 && slot != SLOT_OUT_CMYK;
    if (noPath || record.intent < 1 || record.intent > 4) {
      record.intent = kSlotRoles[slot].defaultIntent;
      changed = true;
    }
  }
  // Once an intent has been repaired, the whole edit table is overwritten with the active one.
  if (changed) memcpy(gProfileSlotsEdit, gProfileSlots, sizeof gProfileSlots);
  // The Lab slot is always the same in both tables.
  gProfileSlotsEdit[SLOT_LAB] = gProfileSlots[SLOT_LAB];
  // Only clears the matching state; no set-up is prepared here.
  StartColorMatching(3, 0, 1);
  return 1;
}

void UnloadColorManagement() {
  // The build thread calls into the library and could still add a handle, so it must be finished
  // before the table is emptied.
  WaitColorTransformBuild();
  FreeNamedColorCache();
  // Transforms die with the library: none may outlive it in the table.
  AcquireSRWLockExclusive(&gTransformLock);
  for (int i = 0; i < COLOR_TRANSFORM_COUNT; i++) FreeColorTransformLocked(i, nullptr);
  ReleaseSRWLockExclusive(&gTransformLock);
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
    ProfileSlot& record = gProfileSlots[slot];
    // Both tables share this buffer, so it is freed through the active one and just forgotten in
    // the edit table.
    if (record.buffer && CheckProfileBufferSize(record.buffer, record.size)) HeapFree(GetProcessHeap(), 0, record.buffer);
    record.buffer = nullptr;
    record.size = 0;
    record.flags &= ~SLOTF_BUFFER_CACHED;
    gProfileSlotsEdit[slot].buffer = nullptr;
    gProfileSlotsEdit[slot].size = 0;
  }
  FreeColorRowBuffer(0);
  FreeColorRowBuffer(1);
  if (gCmsLibrary) {
    // Ending the session comes after the transforms have been freed, and before the library that
    // holds the code is released.
    if (gCmsSession) SpTerminate(&gCmsSession);
    FreeLibrary(gCmsLibrary);
  }
  gCmsLibrary = nullptr;
  gCmsSession = 0;
  gCmsLoaded = 0;
  ForgetLibraryEntries();
}

// ---- Finding and opening profiles ----

static bool IsFile(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static const char* FileNamePart(const char* path) {
  // Takes what follows the last backslash, slash or colon, so "C:lab.icm" gives "lab.icm".
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

static void AppendPath(char* out, size_t size, const char* folder, const char* name) {
  size_t length = strlen(folder);
  // A separator is added only where the folder does not end in one. An empty folder would also get
  // one, so the caller tests for that first.
  const char* separator = length && (folder[length - 1] == '\\' || folder[length - 1] == '/') ? "" : "\\";
  snprintf(out, size, "%s%s%s", folder, separator, name);
  out[size - 1] = 0;
}

// Finds a slot's profile file: the path itself, then in the slot's default
// folder, then anywhere below CMSSearchPath; 1 with found filled.
int FindSlotProfileFile(const char* path, int slot, char* found, size_t size) {
  if (!path[0]) return 0;
  if (IsFile(path)) {
    lstrcpynA(found, path, (int)size);
    return 1;
  }
  const char* folder = kSlotRoles[slot].inputFolder ? DefaultCMSInputPath : DefaultCMSOutputPath;
  if (folder[0]) {
    // Uses found as scratch space: after a result of 0 it may hold the path of a file that does
    // not exist.
    AppendPath(found, size, folder, path);
    if (IsFile(found)) return 1;
  }
  if (CMSSearchPath[0]) {
    char searchFolder[MAX_PATH + 2];
    char name[MAX_PATH];
    // The search gets a bare file name in name, and the same buffer is then read as the path of
    // the file it found.
    lstrcpynA(searchFolder, CMSSearchPath, MAX_PATH);
    lstrcpynA(name, FileNamePart(path), sizeof name);
    if (FindFileInFolderTree(searchFolder, name, 1)) {
      lstrcpynA(found, name, (int)size);
      return 1;
    }
  }
  return 0;
}

// Both tables refer to one buffer: it is freed once and cleared in both, or the edit table would
// keep a dangling pointer.
static void DropCachedBuffer(int slot) {
  ProfileSlot& record = gProfileSlots[slot];
  if (record.buffer) HeapFree(GetProcessHeap(), 0, record.buffer);
  for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) {
    table[slot].buffer = nullptr;
    table[slot].size = 0;
    table[slot].flags &= ~SLOTF_BUFFER_CACHED;
  }
}

static bool IsInsideFolder(const char* path, const char* folder) {
  // Trailing separators are removed so that the character after the match can be tested:
  // "C:\Icc2\a.icm" is not inside "C:\Icc".
  size_t length = strlen(folder);
  while (length && (folder[length - 1] == '\\' || folder[length - 1] == '/')) length--;
  return length && strlen(path) > length && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, (int)length, folder, (int)length) == CSTR_EQUAL &&
         (path[length] == '\\' || path[length] == '/');
}

// A cached deciphered buffer still belongs to the file when either path names
// the cached path, or the found file has the cached name inside CMSSearchPath.
static bool CacheBelongsToFile(const ProfileSlot& record, const char* path, const char* found) {
  if (lstrcmpiA(path, record.cachedPath) == 0 || lstrcmpiA(found, record.cachedPath) == 0) return true;
  return lstrcmpiA(FileNamePart(found), record.cachedPath) == 0 && CMSSearchPath[0] &&
         IsInsideFolder(found, CMSSearchPath);
}

// Returns a profile handle the caller must release with SpProfileFree, or 0. After a 0,
// SLOTF_INVALID separates a file that could not be used from one that was not found; CheckOneSlot
// picks its message by that.
uint32_t OpenSlotProfile(const char* path, int slot) {
  if (!gCmsLoaded || slot < 0 || slot >= PROFILE_SLOT_COUNT || !path) return 0;
  ProfileSlot& record = gProfileSlots[slot];
  record.flags &= ~SLOTF_INVALID;
  char found[MAX_PATH];
  if (!FindSlotProfileFile(path, slot, found, sizeof found)) {
    // The Lab profile comes with the library when it is not installed.
    if (slot != SLOT_LAB || !path[0]) return 0;
    lstrcpynA(found, path, sizeof found);
  }
  // The flag alone is not enough: the buffer must also pass the size check before it is handed to
  // the library.
  bool cached = (record.flags & SLOTF_BUFFER_CACHED) && CheckProfileBufferSize(record.buffer, record.size);
  if (cached && !CacheBelongsToFile(record, path, found)) {
    DropCachedBuffer(slot);
    cached = false;
  } else if (!cached && record.buffer) {
    DropCachedBuffer(slot);
  }
  uint32_t profile = 0;
  // An enciphered file is deciphered into memory once; later calls for the same file load from
  // that buffer.
  if (!cached && IsEncipheredProfileFile(found)) {
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    if (!DecipherProfileFile(found, &buffer, &size)) {
      record.flags |= SLOTF_INVALID;
      return 0;
    }
    // 128 bytes is the length of an ICC profile header, so anything shorter cannot be a profile.
    // The buffer is still local here and has to be freed on this path.
    if (!CheckProfileBufferSize(buffer, size) || size < 128 ||
        SpProfileLoadFromBuffer(gCmsSession, buffer, &profile) != 0 || !profile) {
      HeapFree(GetProcessHeap(), 0, buffer);
      record.flags |= SLOTF_INVALID;
      return 0;
    }
    for (ProfileSlot* table : {gProfileSlots, gProfileSlotsEdit}) {
      // The requested path is stored, not the one found, which is why CacheBelongsToFile compares
      // both.
      lstrcpynA(table[slot].cachedPath, path, sizeof table[slot].cachedPath);
      table[slot].flags |= SLOTF_BUFFER_CACHED;
      table[slot].buffer = buffer;
      table[slot].size = size;
    }
    return profile;
  }
  if (cached) {
    if (record.size < 128 || SpProfileLoadFromBuffer(gCmsSession, record.buffer, &profile) != 0 || !profile) {
      // A buffer the library refuses is dropped, so the next call reads the file again.
      DropCachedBuffer(slot);
      record.flags |= SLOTF_INVALID;
      return 0;
    }
    return profile;
  }
  // The handle, not the return code, decides whether the load worked.
  SpProfileLoadProfile(gCmsSession, found, 0, &profile);
  if (!profile) record.flags |= SLOTF_INVALID;
  return profile;
}

// Embedded profiles are numbered from 0 by their place in the chain; a negative number or one past
// the end gives null.
static InlineProfileNode* FindInlineNode(int number) {
  InlineProfileNode* node = gInlineProfiles;
  for (int i = 0; node && i < number; i++) node = node->next;
  return number < 0 ? nullptr : node;
}

uint32_t OpenInlineProfile(int number) {
  InlineProfileNode* node = FindInlineNode(number);
  if (!node || !gCmsLoaded) return 0;
  // Cleared before the attempt, so the flag reflects the latest one.
  if (node->slot) node->slot->flags &= ~SLOTF_INVALID;
  uint32_t profile = 0;
  // The profile comes from a job: it is opened only when its header size
  // covers the header and fits the data that came with it.
  if (node->profile && node->size >= 128) {
    uint32_t declared = GetBe32(node->profile);
    // A declared size of 500 with 400 bytes at hand is refused, since the library is given no
    // length and would read past the data.
    if (declared >= 128 && declared <= node->size) SpProfileLoadFromBuffer(gCmsSession, node->profile, &profile);
  }
  if (!profile) {
    char text[300];
    char prefix[128] = "";
    LoadStringA(gResourceInstance, IDS_INLINE_PROFILE_NUMBER, prefix, sizeof prefix);
    snprintf(text, sizeof text, "%s%d", prefix, number);
    text[sizeof text - 1] = 0;
    MessageBeep(MB_ICONEXCLAMATION);
    ShowMessageBox(gResourceInstance, gMainWindow, IDS_INLINE_PROFILE_ERROR, IDS_CAPTION_ICC_ERROR, text,
                   MB_ICONWARNING);
    // With this flag UseInlineProfileFor turns the node down, and the slot's own profile is used
    // instead.
    if (node->slot) node->slot->flags |= SLOTF_INVALID;
  }
  return profile;
}

// The record is zeroed first, so a missing tag or an unloaded library shows as a null text.
void GetProfileTag(uint32_t profile, uint32_t signature, void* tag) {
  SpTagRecord* record = (SpTagRecord*)tag;
  memset(record, 0, sizeof *record);
  int16_t present = 0;
  if (SpTagExists && SpTagExists(profile, signature, &present) == 0 && present == 1)
    SpTagGetById(profile, signature, record);
}

void GetProfileDescription(const char* path, char* buffer, int bufferSize, int slot) {
  if (bufferSize < 1) return;
  buffer[0] = 0;
  uint32_t profile = OpenSlotProfile(path, slot);
  if (!profile) return;
  SpTagRecord tag;
  GetProfileTag(profile, 0x64657363 /* 'desc' */, &tag);
  // The text is copied before SpTagFree, as it belongs to the tag record.
  if (tag.text) lstrcpynA(buffer, tag.text, bufferSize);
  SpTagFree(&tag);
  SpProfileFree(&profile);
}

// ---- Classification ----

static void SignatureText(uint32_t signature, char text[5]) {
  // The first character is the top byte, so 0x434D594B reads "cmyk" after lowering the case.
  for (int i = 0; i < 4; i++) {
    char c = (char)(signature >> (24 - 8 * i));
    text[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  text[4] = 0;
}

static bool SignatureIs(const char text[5], const char* kind) {
  // Compares only the length of kind, so "rgb" also matches the blank-padded "rgb ".
  return strncmp(text, kind, strlen(kind)) == 0;
}

// The colour-count bits (SLOTF_5_COLOURS... shifted by `shift`) of an
// N-colour signature: "5clr" to "8clr". 0 for any other space: only profiles
// of 5 to 8 colours serve the multi-ink slot.
static uint32_t ColourCountBits(const char text[5], int shift) {
  if (text[1] != 'c' || text[2] != 'l' || text[3] != 'r') return 0;
  if (text[0] < '5' || text[0] > '8') return 0;
  // "6clr" with shift 8 gives (1 << 1) << 8 = 0x200; with shift 16, used for device links, it
  // gives 0x20000.
  return (1u << (text[0] - '5')) << shift;
}

// Returns 1 when the profile suits the slot, 0 when its colour space or kind does not, and -1 when
// it could not be opened. The flags of the active slot are updated on the way.
int ClassifySlotProfile(const char* path, int slot) {
  if (slot < 0 || slot >= PROFILE_SLOT_COUNT) return -1;
  uint32_t profile = OpenSlotProfile(path, slot);
  if (!profile) return -1;
  SpProfileHeader header;
  memset(&header, 0, sizeof header);
  SpProfileGetHeader(profile, &header);
  SpProfileFree(&profile);
  ProfileSlot& record = gProfileSlots[slot];
  char space[5], deviceClass[5], connection[5];
  SignatureText(header.colorSpace, space);
  SignatureText(header.deviceClass, deviceClass);
  SignatureText(header.connectionSpace, connection);
  record.flags &= ~SLOTF_COLOUR_COUNT_MASK;
  bool fits;
  switch (slot) {
    case SLOT_CMYK_DRAWN: case SLOT_CMYK_IMAGE: case SLOT_OUT_CMYK:
      fits = SignatureIs(space, "cmyk");
      break;
    case SLOT_RGB_DRAWN: case SLOT_RGB_IMAGE: case SLOT_OUT_RGB: case SLOT_OUT_MONITOR:
      fits = SignatureIs(space, "rgb");
      break;
    case SLOT_GREY_DRAWN: case SLOT_GREY_IMAGE:
      fits = SignatureIs(space, "gray");
      break;
    case SLOT_OUT_SPOT: {
      uint32_t bits = ColourCountBits(space, 8);
      record.flags |= bits;
      fits = bits != 0;
      break;
    }
    // The simulation and Lab slots accept any colour space.
    default:
      fits = true;
      break;
  }
  if (!fits) {
    record.flags |= SLOTF_INVALID;
    return 0;
  }
  record.flags &= ~SLOTF_LINK_MASK;
  if (!SignatureIs(deviceClass, "link")) return 1;
  // A device link already leads from one device space to another, so it makes sense only as an
  // input.
  if (slot > SLOT_GREY_IMAGE) {
    record.flags |= SLOTF_INVALID;
    return 0;
  }
  record.flags |= SLOTF_LINK;
  // In a link the connection space names the output colours; BuildColorTransform compares these
  // bits with the destination.
  if (SignatureIs(connection, "cmyk"))
    record.flags |= SLOTF_LINK_CMYK;
  else if (SignatureIs(connection, "rgb"))
    record.flags |= SLOTF_LINK_RGB;
  else if (SignatureIs(connection, "gray"))
    record.flags |= SLOTF_LINK_GREY;
  else
    record.flags |= ColourCountBits(connection, 16);
  return 1;
}

// Switches a slot off in both tables and warns, when its path does not fit.
static void CheckOneSlot(const char* path, int slot, bool always) {
  ProfileSlot& edit = gProfileSlotsEdit[slot];
  // A slot that has a path but is switched off is left alone unless the caller insists.
  if (!always && path[0] && !edit.inUse) return;
  int result = path[0] ? ClassifySlotProfile(path, slot) : -1;
  if (path[0] && result == 1) return;
  gProfileSlots[slot].inUse = 0;
  gProfileSlotsEdit[slot].inUse = 0;
  if (!path[0]) return;
  // Read and then cleared, so the flag serves the choice of message and does not linger on a slot
  // now switched off.
  bool invalid = (gProfileSlots[slot].flags & SLOTF_INVALID) != 0;
  gProfileSlots[slot].flags &= ~SLOTF_INVALID;
  int text = result == 0 ? IDS_PROFILE_WRONG_SPACE : invalid ? IDS_PROFILE_NOT_VALID : IDS_FILE_NOT_FOUND;
  MessageBeep(MB_ICONEXCLAMATION);
  ShowMessageBox(gResourceInstance, gMainWindow, text, IDS_CAPTION_ICC_ERROR, path, MB_ICONWARNING);
}

// A negative argument checks all slots, any other just the slot of that number. Paths come from
// the edit table, while the flags go to the active one.
void CheckProfileSlots(int first) {
  if (!gCmsLoaded) return;
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
    if (first >= 0 && slot != first) continue;
    char path[256];
    lstrcpynA(path, gProfileSlotsEdit[slot].path, sizeof path);
    CheckOneSlot(path, slot, false);
  }
}

// Switches a slot off when the path does not fit but does not switch one on, so the result is 1
// only if the slot was already in use.
int CheckProfileSlot(const char* path, int slot) {
  if (!gCmsLoaded || slot < 0 || slot >= PROFILE_SLOT_COUNT || !path) return 0;
  CheckOneSlot(path, slot, true);
  return path[0] && gProfileSlots[slot].inUse ? 1 : 0;
}

// ---- Embedded profiles ----

InlineProfileNode* AddInlineProfile(const void* data, uint32_t size) {
  // The limit keeps the sum of record bytes and size from overflowing.
  if (!data || size > 0x7FFFFFF0u - INLINE_PROFILE_RECORD_BYTES) return nullptr;
  // Node, slot record and profile bytes share one allocation: StartJobColorManagement checks for
  // that layout, and one HeapFree releases them all.
  uint8_t* block = (uint8_t*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, INLINE_PROFILE_RECORD_BYTES + size);
  if (!block) return nullptr;
  InlineProfileNode* node = (InlineProfileNode*)block;
  node->slot = (ProfileSlot*)(block + sizeof(InlineProfileNode));
  node->profile = block + INLINE_PROFILE_RECORD_BYTES;
  node->size = size;
  memcpy(node->profile, data, size);
  gOwnedInlineNodes.push_back(node);
  // Appended at the end so that the numbers of earlier nodes stay valid.
  InlineProfileNode** tail = &gInlineProfiles;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  if (!gInlineProfileState.head) gInlineProfileState.head = gInlineProfiles;
  gInlineProfileState.count++;
  return node;
}

// Takes the lock because a build may be reading the current node. Blocks set by
// SetJobInlineProfile are unlinked but not freed.
void FreeInlineProfiles() {
  AcquireSRWLockExclusive(&gTransformLock);
  for (InlineProfileNode* node : gOwnedInlineNodes) HeapFree(GetProcessHeap(), 0, node);
  gOwnedInlineNodes.clear();
  gInlineProfiles = nullptr;
  memset(&gInlineProfileState, 0, sizeof gInlineProfileState);
  // 0 is the number of the first node, so none is -1.
  gInlineProfileState.number = -1;
  gInlineProfileActive = 0;
  ReleaseSRWLockExclusive(&gTransformLock);
}

// Uses the reader's block in place of the present chain, without copying it or taking ownership;
// null leaves no embedded profile.
void SetJobInlineProfile(uint8_t* block) {
  memset(&gInlineProfileState, 0, sizeof gInlineProfileState);
  gInlineProfileState.number = -1;
  gInlineProfiles = (InlineProfileNode*)block;
  if (block) {
    gInlineProfileState.head = gInlineProfiles;
    gInlineProfileState.count = 1;
  }
}

int ClassifyInlineProfile(int number) {
  InlineProfileNode* node = FindInlineNode(number);
  if (!node || !node->slot) return -1;
  uint32_t profile = OpenInlineProfile(number);
  if (!profile) {
    node->flags |= 1;
    return -1;
  }
  SpProfileHeader header;
  memset(&header, 0, sizeof header);
  SpProfileGetHeader(profile, &header);
  SpProfileFree(&profile);
  char space[5];
  SignatureText(header.colorSpace, space);
  // Only the flags of the node's record are used; the rest of it is left as
  // the job's reader laid it out.
  uint32_t flags = SLOTF_CLASSIFIED;
  if (SignatureIs(space, "cmyk"))
    flags |= SLOTF_CMYK;
  else if (SignatureIs(space, "rgb"))
    flags |= SLOTF_RGB;
  else if (SignatureIs(space, "gray"))
    flags |= SLOTF_GREY;
  else
    flags |= ColourCountBits(space, 8);
  // Replaces the flags as a whole, so an earlier SLOTF_INVALID goes too.
  node->slot->flags = flags;
  return 1;
}

// The embedded-profile bits an input slot needs: CMYK, RGB or grey.
static uint32_t InlineKindOfSlot(int slot) {
  // Inputs come in pairs of drawn and image slots, and both of a pair take the same kind of
  // embedded profile.
  static const uint32_t kinds[6] = {SLOTF_CMYK, SLOTF_CMYK, SLOTF_RGB, SLOTF_RGB, SLOTF_GREY, SLOTF_GREY};
  return slot >= 0 && slot < 6 ? kinds[slot] : 0;
}

// Says yes only while embedded profiles are active, the current node has a number and a valid
// intent, and its kind matches the entry's input slot. Entries that start from an output or from
// Lab never use one.
int UseInlineProfileFor(int index) {
  if (index < 0 || index >= COLOR_TRANSFORM_COUNT) return 0;
  const InlineProfileState& state = gInlineProfileState;
  InlineProfileNode* node = state.current;
  int source = gColorTransforms[index].source;
  if (!gInlineProfileActive || !node || !node->slot || state.number < 0 || state.intent < 1 || state.intent > 4)
    return 0;
  if (source > SLOT_GREY_IMAGE) return 0;
  if (node->slot->flags & SLOTF_INVALID) return 0;
  return (node->slot->flags & InlineKindOfSlot(source)) ? 1 : 0;
}

static int FreeColorTransformLocked(int index, int32_t* failure);

void StartJobColorManagement(InlineProfileNode* node) {
  memset(&gInlineProfileState, 0, sizeof gInlineProfileState);
  gInlineProfileState.number = -1;
  int channels = GetColorOutputChannelCount();
  // The state has been reset by now, so a job without a usable embedded profile does not inherit
  // the previous job's.
  if (channels == 0 || !node || !node->slot || !node->profile || !node->size) return;
  // Laid out as one allocation: node, slot record, profile bytes.
  if ((uint8_t*)node->slot != (uint8_t*)node + sizeof(InlineProfileNode) || node->profile <= (uint8_t*)node->slot)
    return;
  uint32_t flags = node->slot->flags;
  int slot;
  if (flags & SLOTF_GREY)
    slot = SLOT_GREY_IMAGE;
  else if (flags & SLOTF_RGB)
    slot = SLOT_RGB_IMAGE;
  else if (flags & SLOTF_CMYK)
    slot = SLOT_CMYK_IMAGE;
  else
    return;
  int destination = channels == 3 ? 1 : channels == 4 ? 0 : 2;
  // Input slot 5 with three output channels gives base + 4 * 5 + 1 = base + 21.
  int index = XFORM_DEVICE_BASE + 4 * slot + destination;
  AcquireSRWLockExclusive(&gTransformLock);
  int32_t failure = 0;
  // The old handle was made for other source data; without it the next GetColorTransform builds
  // the entry anew.
  FreeColorTransformLocked(index, &failure);
  gColorTransforms[index].state &= ~XFORMS_EMBEDDED;
  gColorTransforms[index].embedded = 0;
  // The embedded profile takes over the intent of the slot it stands in for.
  gInlineProfileState.intent = gProfileSlots[slot].intent;
  gInlineProfileState.head = node;
  gInlineProfileState.current = node;
  gInlineProfileState.count = 1;
  gInlineProfileState.number = 0;
  ReleaseSRWLockExclusive(&gTransformLock);
  if (failure) ShowCmsError(failure);
}

// ---- Transforms ----

// Releases the handle; 1 unless the library refused, with its code in failure.
static int FreeColorTransformLocked(int index, int32_t* failure) {
  ColorTransform& entry = gColorTransforms[index];
  int result = 1;
  if (entry.handle && SpXformFree) {
    int32_t code = SpXformFree(&entry.handle);
    if (code != 0) {
      // Keeps the first error when many entries are freed in a row.
      if (failure && !*failure) *failure = code;
      result = 0;
    }
  }
  // Forgotten even if the library refused to free it, so the entry can be rebuilt.
  entry.handle = 0;
  gColorTransformGeneration++;
  // Clearing the mark gives the entry another chance to be built; a caller that wants to keep it
  // must save it, as InvalidateColorTransforms does.
  entry.state &= ~XFORMS_FAILED;
  return result;
}

int FreeColorTransform(int index, int report) {
  if (index < 0 || index >= COLOR_TRANSFORM_COUNT) return 0;
  int32_t failure = 0;
  AcquireSRWLockExclusive(&gTransformLock);
  int result = FreeColorTransformLocked(index, &failure);
  ReleaseSRWLockExclusive(&gTransformLock);
  if (failure && report) ShowCmsError(failure);
  return result;
}

void FreeAllColorTransforms() {
  // Done before taking the lock: the build thread needs that lock, and a build after the loop
  // would leave a fresh handle behind.
  WaitColorTransformBuild();
  int32_t failure = 0;
  AcquireSRWLockExclusive(&gTransformLock);
  for (int i = 0; i < COLOR_TRANSFORM_COUNT; i++) FreeColorTransformLocked(i, &failure);
  ReleaseSRWLockExclusive(&gTransformLock);
  if (failure) ShowCmsError(failure);
}

static bool SlotAvailable(int slot) {
  // The Lab marker is tested first because it is not an index into gProfileSlots.
  return slot == XFORM_SLOT_LAB || (gProfileSlots[slot].path[0] && gProfileSlots[slot].inUse);
}

// Renews the failure marks from the slots as they are now and frees handles built from changed
// ones. The absolute entries, from XFORM_OUTPUT_TO_LAB_ABS_BASE on, are not touched.
void InvalidateColorTransforms() {
  int32_t failure = 0;
  AcquireSRWLockExclusive(&gTransformLock);
  for (int i = 0; i < XFORM_OUTPUT_TO_LAB_ABS_BASE; i++) {
    ColorTransform& entry = gColorTransforms[i];
    if (SlotAvailable(entry.source) && SlotAvailable(entry.destination))
      entry.state &= ~XFORMS_FAILED;
    else
      entry.state |= XFORMS_FAILED;
    if (!entry.handle) continue;
    auto flags = [](int slot) { return slot == XFORM_SLOT_LAB ? 0u : gProfileSlots[slot].flags; };
    uint32_t changed;
    // Which ends matter depends on the group: both for device pairs, the source for transforms to
    // Lab, the destination for those from Lab, where a changed intent counts as well.
    if (i < XFORM_TO_LAB_BASE)
      changed = (flags(entry.source) | flags(entry.destination)) & SLOTF_CHANGED;
    else if (i < XFORM_LAB_TO_OUTPUT_BASE)
      changed = flags(entry.source) & SLOTF_CHANGED;
    else if (i < XFORM_SIMULATION_TO_LAB)
      changed = flags(entry.destination) & (SLOTF_CHANGED | SLOTF_LAB_CHANGED | SLOTF_INTENT_CHANGED);
    else
      changed = flags(entry.source) & (SLOTF_CHANGED | SLOTF_LAB_CHANGED);
    if (changed) {
      // Freeing clears the failure mark set a few lines above, so it is saved and put back.
      uint8_t state = entry.state & XFORMS_FAILED;
      FreeColorTransformLocked(i, &failure);
      entry.state |= state;
    }
  }
  // Cleared only after the loop, because one changed slot can concern several entries.
  for (int slot = 0; slot < PROFILE_SLOT_COUNT; slot++) {
    gProfileSlots[slot].flags &= ~(SLOTF_CHANGED | SLOTF_LAB_CHANGED | SLOTF_INTENT_CHANGED);
    gProfileSlotsEdit[slot].flags &= ~(SLOTF_CHANGED | SLOTF_LAB_CHANGED | SLOTF_INTENT_CHANGED);
  }
  ReleaseSRWLockExclusive(&gTransformLock);
  if (failure) ShowCmsError(failure);
}

// Builds entry index from its slots' profiles; called with the lock held
// exclusively. 1 when the entry has a handle afterwards.
static int BuildColorTransform(int index) {
  ColorTransform& entry = gColorTransforms[index];
  if (entry.state & XFORMS_FAILED) return 0;
  int useInline = UseInlineProfileFor(index);
  bool plainLab = entry.source == XFORM_SLOT_LAB;
  // A plain Lab source becomes the Lab slot, or the Lab-to-Lab profile when that is switched on.
  int source = plainLab ? (UseLABtoLABProfile ? SLOT_LAB_TO_LAB : SLOT_LAB) : entry.source;
  if (plainLab && UseLABtoLABProfile) plainLab = false;  // the Lab-to-Lab profile keeps its own intent
  int destination = entry.destination == XFORM_SLOT_LAB ? SLOT_LAB : entry.destination;
  InlineProfileNode* node = gInlineProfileState.current;
  ProfileSlot* record = useInline ? node->slot : &gProfileSlots[source];
  uint32_t sourceFlags = record->flags;
  int sourceIntent = useInline ? gInlineProfileState.intent : record->intent;

  bool linkAlone = false;
  // A device link is used by itself if it delivers the destination's colours; otherwise the build
  // fails. A link whose destination is Lab goes through the normal chain.
  if (sourceFlags & SLOTF_LINK) {
    if (destination == SLOT_LAB) {
      linkAlone = false;  // chained like any profile
    } else {
      uint32_t needed = destination == SLOT_OUT_CMYK ? SLOTF_LINK_CMYK
                        : destination == SLOT_OUT_RGB || destination == SLOT_OUT_MONITOR
                            ? SLOTF_LINK_RGB
                            : (SLOTF_LINK_5_COLOURS | SLOTF_LINK_6_COLOURS | SLOTF_LINK_7_COLOURS |
                               SLOTF_LINK_8_COLOURS);
      if (!(sourceFlags & needed)) return 0;
      linkAlone = true;
    }
  }
  const ProfileSlot& target = gProfileSlots[destination];
  bool sourceMissing = !useInline && (!gProfileSlots[source].path[0] || !gProfileSlots[source].inUse);
  // A link used alone needs no destination profile, so that slot may be empty.
  bool destinationMissing = !linkAlone && (!target.path[0] || !target.inUse);
  if (gCalibrationMode || sourceMissing || destinationMissing) {
    entry.state |= XFORMS_FAILED;
    return 0;
  }
  uint32_t profile = useInline ? OpenInlineProfile(gInlineProfileState.number)
                               : OpenSlotProfile(gProfileSlots[source].path, source);
  if (!profile) {
    entry.state |= XFORMS_FAILED;
    return 0;
  }
  // Plain Lab has no intent of its own and borrows the CMYK output's; the absolute entries
  // override whatever was chosen.
  int intent = plainLab ? gProfileSlots[SLOT_OUT_CMYK].intent : sourceIntent;
  if (index >= XFORM_OUTPUT_TO_LAB_ABS_BASE) intent = INTENT_ABSOLUTE_COLORIMETRIC;
  if (intent < 1 || intent > 4) intent = INTENT_PERCEPTUAL;
  // Kept because the simulation below changes intent, while the entry must record the one
  // TransformNeedsWork compares.
  int usedIntent = intent;
  uint32_t parts[4] = {};
  int count = 0;
  SpXformGet(profile, intent, SP_DIRECTION_SOURCE, &parts[count]);
  SpProfileFree(&profile);
  int result = 0;
  if (!parts[0]) {
    entry.state |= XFORMS_FAILED;
    return 0;
  }
  count = 1;
  if (linkAlone) {
    // The part itself becomes the entry's handle, so this path must return before the loop that
    // frees the parts.
    entry.handle = parts[0];
    gColorTransformGeneration++;
    entry.intent = usedIntent;
    entry.state &= ~XFORMS_EMBEDDED;
    if (useInline) entry.state |= XFORMS_EMBEDDED, entry.embedded = (uint8_t)gInlineProfileState.number;
    return 1;
  }
  // Puts two steps in the middle: source to simulated device, then from that device on to the
  // destination. The chain grows from two parts to four.
  if (UseSimulationProfile) {
    const ProfileSlot& simulation = gProfileSlots[SLOT_SIMULATION];
    uint32_t simulated = simulation.path[0] ? OpenSlotProfile(simulation.path, SLOT_SIMULATION) : 0;
    if (simulated) {
      uint32_t asDestination = 0, asSource = 0;
      int simulationIntent = simulation.intent >= 1 && simulation.intent <= 4 ? simulation.intent : 4;
      SpXformGet(simulated, intent, SP_DIRECTION_DESTINATION, &asDestination);
      SpXformGet(simulated, simulationIntent, SP_DIRECTION_SOURCE, &asSource);
      SpProfileFree(&simulated);
      if (asDestination && asSource) {
        parts[count++] = asDestination;
        parts[count++] = asSource;
        // The last step now starts from the simulated device and follows the simulation's intent.
        intent = simulationIntent;
      } else {
        // The simulation drops out silently.
        if (asDestination) SpXformFree(&asDestination);
        if (asSource) SpXformFree(&asSource);
      }
    }
  }
  uint32_t destinationProfile = OpenSlotProfile(target.path, destination);
  if (destinationProfile) {
    SpXformGet(destinationProfile, intent, SP_DIRECTION_DESTINATION, &parts[count]);
    SpProfileFree(&destinationProfile);
    if (parts[count]) count++;
  }
  // Two parts are source and destination, four include the simulation. A count of 1 or 3 means the
  // destination part is missing, and nothing is combined.
  if (count >= 2 && (count == 2 || count == 4) && parts[count - 1]) {
    uint32_t combined = 0, extra = 0;
    if (SpCombineXforms(count, parts, &combined, &extra, 0, 0) == 0 && combined) {
      entry.handle = combined;
      gColorTransformGeneration++;
      entry.intent = usedIntent;
      entry.state &= ~XFORMS_EMBEDDED;
      if (useInline) entry.state |= XFORMS_EMBEDDED, entry.embedded = (uint8_t)gInlineProfileState.number;
      result = 1;
    }
  }
  // The parts are released whether or not combining worked; the entry keeps only the combined
  // handle.
  for (int i = 0; i < count; i++)
    if (parts[i]) SpXformFree(&parts[i]);
  if (!result) entry.state |= XFORMS_FAILED;
  return result;
}

// Whether entry index needs work before use: a stale embedded-profile build,
// or no handle yet while it may be built.
static bool TransformNeedsWork(int index) {
  const ColorTransform& entry = gColorTransforms[index];
  // With ColorBlind off nothing is built or replaced, but a handle already there still counts as
  // ready.
  if (!ColorBlind) return false;
  if (entry.handle && !(entry.state & XFORMS_FAILED) && entry.source != XFORM_SLOT_LAB) {
    bool built = (entry.state & XFORMS_EMBEDDED) != 0;
    if (UseInlineProfileFor(index)) {
      // A build from an embedded profile holds only for the same profile number and intent; with
      // number 0 built and number 1 current it must be redone.
      if (!built || entry.embedded != gInlineProfileState.number || entry.intent != gInlineProfileState.intent)
        return true;
    } else if (built) {
      return true;
    }
  }
  if (!entry.handle && !(entry.state & XFORMS_FAILED)) return true;
  // The message about the embedded profile is still due, which takes the exclusive path once.
  if (entry.handle && (entry.state & XFORMS_EMBEDDED) && !(gInlineProfileState.state & 2)) return true;
  return false;
}

// Returns 1 when the entry has a handle. The first look under the shared lock lets threads with a
// ready transform pass without waiting for each other.
int GetColorTransform(int index) {
  if (index < 0 || index >= COLOR_TRANSFORM_COUNT || !gCmsLoaded) return 0;
  AcquireSRWLockShared(&gTransformLock);
  bool work = TransformNeedsWork(index);
  int ready = gColorTransforms[index].handle != 0;
  ReleaseSRWLockShared(&gTransformLock);
  if (!work) return ready;

  int32_t failure = 0;
  bool announce = false;
  AcquireSRWLockExclusive(&gTransformLock);
  ColorTransform& entry = gColorTransforms[index];
  // Everything is tested again, since another thread may have built or freed the entry between the
  // two locks.
  if (ColorBlind && entry.handle && !(entry.state & XFORMS_FAILED) && entry.source != XFORM_SLOT_LAB) {
    bool built = (entry.state & XFORMS_EMBEDDED) != 0;
    bool stays = UseInlineProfileFor(index)
                     ? built && entry.embedded == gInlineProfileState.number && entry.intent == gInlineProfileState.intent
                     : !built;
    if (!stays) FreeColorTransformLocked(index, &failure);
  }
  if (!entry.handle && !(entry.state & XFORMS_FAILED) && ColorBlind) {
    BuildColorTransform(index);
    // Marks failures that BuildColorTransform returned without marking, such as an unsuitable
    // link, so they are not retried at each use.
    if (!entry.handle) entry.state |= XFORMS_FAILED;
  }
  if (entry.handle && (entry.state & XFORMS_EMBEDDED) && !(gInlineProfileState.state & 2)) {
    // Set under the lock, so that just one thread shows the message for this job.
    gInlineProfileState.state |= 2;
    announce = true;
  }
  ready = entry.handle != 0;
  ReleaseSRWLockExclusive(&gTransformLock);
  // Messages wait until the lock is released, so that other threads are not held up meanwhile.
  if (failure) ShowCmsError(failure);
  if (announce) {
    char text[256] = "";
    LoadStringA(gResourceInstance, IDS_EMBEDDED_PROFILE_IN_USE, text, sizeof text);
    ShowMessageLine(0, text);
  }
  return ready;
}

static HANDLE sPrebuildThread;

static DWORD WINAPI PrebuildThread(LPVOID parameter) {
  int index = (int)(intptr_t)parameter;
  AcquireSRWLockExclusive(&gTransformLock);
  ColorTransform& entry = gColorTransforms[index];
  // The state may have changed since the thread was requested, so the conditions are checked again
  // under the lock.
  if (ColorBlind && !entry.handle && !(entry.state & XFORMS_FAILED) && !UseInlineProfileFor(index)) {
    BuildColorTransform(index);
    if (!entry.handle) entry.state |= XFORMS_FAILED;
  }
  ReleaseSRWLockExclusive(&gTransformLock);
  return 0;
}

void PrebuildColorTransform(int index) {
  // There is room for one thread handle, so the previous build is waited for and closed first.
  WaitColorTransformBuild();
  if (index < 0 || index >= COLOR_TRANSFORM_COUNT || !gCmsLoaded || !ColorBlind) return;
  AcquireSRWLockShared(&gTransformLock);
  const ColorTransform& entry = gColorTransforms[index];
  // Embedded profiles are left to GetColorTransform, which also announces them.
  bool wanted = !entry.handle && !(entry.state & XFORMS_FAILED) && !UseInlineProfileFor(index);
  ReleaseSRWLockShared(&gTransformLock);
  // If no thread can be started the handle is null, and the entry is simply built on first use.
  if (wanted) sPrebuildThread = CreateThread(nullptr, 0, PrebuildThread, (LPVOID)(intptr_t)index, 0, nullptr);
}

// Must not be called with gTransformLock held: the thread waits for that lock, and neither side
// would go on.
void WaitColorTransformBuild() {
  if (!sPrebuildThread) return;
  WaitForSingleObject(sPrebuildThread, INFINITE);
  CloseHandle(sPrebuildThread);
  sPrebuildThread = nullptr;
}

int32_t EvaluateColorTransform(int index, const PixelLayout* in, const PixelLayout* out) {
  if (index < 0 || index >= COLOR_TRANSFORM_COUNT || !SpEvaluate) return SP_ERROR_NO_TRANSFORM;
  // At most two rounds: if the handle is gone, GetColorTransform rebuilds it and the evaluation is
  // tried once more. An error from the evaluation itself is returned without a retry.
  for (int attempt = 0;; attempt++) {
    AcquireSRWLockShared(&gTransformLock);
    uint32_t handle = gColorTransforms[index].handle;
    int32_t code = handle ? SpEvaluate(handle, in, out, 0, 0) : SP_ERROR_NO_TRANSFORM;
    ReleaseSRWLockShared(&gTransformLock);
    // Dropped by another thread since the caller asked for it: build it again.
    if (handle || attempt > 0 || !GetColorTransform(index)) return code;
  }
}
