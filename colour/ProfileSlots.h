// Profile slots and colour transforms: the 13 ICC profile slots (inputs, the
// four outputs, simulation, Lab-to-Lab, Lab), the fixed table of 48 colour
// transforms between them, the profiles embedded in jobs, and the loading and
// release of the colour-management library at start-up and shut-down.
#pragma once
#include <stddef.h>
#include <stdint.h>

// ---- Profile slots ----

enum {
  SLOT_CMYK_DRAWN = 0,   // ICCProfileIn_CMYKDrawn
  SLOT_CMYK_IMAGE = 1,   // ICCProfileIn_CMYKImage
  SLOT_RGB_DRAWN = 2,    // ICCProfileIn_RGBDrawn
  SLOT_RGB_IMAGE = 3,    // ICCProfileIn_RGBImage
  SLOT_GREY_DRAWN = 4,   // ICCProfileIn_GreyDrawn
  SLOT_GREY_IMAGE = 5,   // ICCProfileIn_GreyImage
  SLOT_OUT_CMYK = 6,     // ICCProfileOut_CMYK; its intent is the stand-alone intent
  SLOT_OUT_RGB = 7,      // ICCProfileOut_RGB
  SLOT_OUT_SPOT = 8,     // ICCProfileOut_Spot: printers with 5 to 8 inks
  SLOT_OUT_MONITOR = 9,  // ICCProfileOut_Monitor
  SLOT_SIMULATION = 10,  // ICCProfileSimulation
  SLOT_LAB_TO_LAB = 11,  // ICCProfileLABtoLAB
  SLOT_LAB = 12,         // the Lab profile, always in use
  PROFILE_SLOT_COUNT = 13
};

// Flag bits of ProfileSlot.flags.
enum : uint32_t {
  SLOTF_CHANGED = 1u << 0,          // path, switch or intent changed by the ICC options
  SLOTF_LAB_CHANGED = 1u << 1,      // Lab-to-Lab set-up changed (slots 6-9, 11)
  SLOTF_INTENT_CHANGED = 1u << 2,   // stand-alone intent changed (slots 6-9)
  SLOTF_BUFFER_CACHED = 1u << 3,    // buffer holds a deciphered profile
  SLOTF_INVALID = 1u << 4,          // cannot be found or loaded, or does not fit
  SLOTF_GREY = 1u << 5,             // embedded profiles only: grey
  SLOTF_RGB = 1u << 6,              // embedded profiles only: RGB
  SLOTF_CMYK = 1u << 7,             // embedded profiles only: CMYK
  SLOTF_5_COLOURS = 1u << 8,        // 8..11: the profile has 5/6/7/8 colours
  SLOTF_6_COLOURS = 1u << 9,
  SLOTF_7_COLOURS = 1u << 10,
  SLOTF_8_COLOURS = 1u << 11,
  SLOTF_COLOUR_COUNT_MASK = 0xFu << 8,
  SLOTF_LINK = 1u << 12,            // device link
  SLOTF_LINK_CMYK = 1u << 13,       // the link's output is CMYK
  SLOTF_LINK_RGB = 1u << 14,        // ... RGB
  SLOTF_LINK_GREY = 1u << 15,       // ... GRAY
  SLOTF_LINK_5_COLOURS = 1u << 16,  // 16..19: the link's output has 5/6/7/8 colours
  SLOTF_LINK_6_COLOURS = 1u << 17,
  SLOTF_LINK_7_COLOURS = 1u << 18,
  SLOTF_LINK_8_COLOURS = 1u << 19,
  SLOTF_LINK_MASK = 0xFFu << 12,    // bits 12-19
  SLOTF_CLASSIFIED = 1u << 20       // embedded profiles only: classified
};

// Rendering intents as the slots hold them (1..4).
enum {
  INTENT_PERCEPTUAL = 1,
  INTENT_RELATIVE_COLORIMETRIC = 2,
  INTENT_SATURATION = 3,
  INTENT_ABSOLUTE_COLORIMETRIC = 4
};

// One profile slot. The setting of slots 0-11 (the ICCProfile... keys) holds
// path, intent and the in-use switch.
struct ProfileSlot {
  uint32_t flags;         // SLOTF_* bits
  int32_t inUse;          // 1 = the slot is switched on
  int32_t intent;         // rendering intent 1..4
  char path[256];         // profile file name as the setting holds it
  char cachedPath[256];   // path under which a deciphered profile is cached here
  uint8_t* buffer;        // the cached deciphered profile; owned by the active table
  uint32_t size;          // its size in bytes
};

extern ProfileSlot gProfileSlots[PROFILE_SLOT_COUNT];      // active, read by processing
extern ProfileSlot gProfileSlotsEdit[PROFILE_SLOT_COUNT];  // working copy of the ICC options

// ---- Colour transforms ----

enum {
  XFORM_DEVICE_BASE = 0,             // + 4 x input slot (0-5) + output (0-3)
  XFORM_TO_LAB_BASE = 24,            // + slot 0-9, to Lab
  XFORM_LAB_TO_OUTPUT_BASE = 34,     // + output 0-3, from Lab
  XFORM_SIMULATION_TO_LAB = 38,
  XFORM_LABTOLAB_TO_LAB = 39,
  XFORM_OUTPUT_TO_LAB_ABS_BASE = 40, // + output 0-3, to Lab, absolute
  XFORM_LAB_TO_OUTPUT_ABS_BASE = 44, // + output 0-3, from Lab, absolute
  COLOR_TRANSFORM_COUNT = 48
};

enum { XFORM_SLOT_LAB = 0xFF };  // source or destination slot meaning Lab

// State bits of ColorTransform.state.
enum : uint8_t {
  XFORMS_FAILED = 1u << 0,    // failed or unavailable
  XFORMS_EMBEDDED = 1u << 1   // built from an embedded profile
};

struct ColorTransform {
  uint8_t source;       // source slot, XFORM_SLOT_LAB = Lab
  uint8_t destination;  // destination slot, XFORM_SLOT_LAB = Lab
  uint8_t embedded;     // number of the embedded profile it was built from
  uint8_t state;        // XFORMS_* bits
  int32_t intent;       // intent used
  uint32_t handle;      // library transform handle, 0 = not built
};

extern ColorTransform gColorTransforms[COLOR_TRANSFORM_COUNT];
// Counts every transform built or freed, so that what is kept about a
// transform handle (handles are reused) can tell it is still the same one.
extern uint32_t gColorTransformGeneration;

// ---- Profiles embedded in jobs ----

// One allocation: the node, then its slot record, then the profile bytes.
// In the slot record only the flags are used (SLOTF_GREY/RGB/CMYK, the colour
// count bits, SLOTF_INVALID, SLOTF_CLASSIFIED).
struct InlineProfileNode {
  uint32_t flags;             // bit 0: classification failed
  uint8_t* profile;           // the profile bytes (follow the record)
  uint32_t size;              // bytes of profile data that came with the job
  uint32_t reserved;          // 0
  ProfileSlot* slot;          // the slot record (follows the node)
  InlineProfileNode* next;
};

struct InlineProfileState {
  uint32_t state;                 // bit 1: the "in use" line was shown
  int32_t count;
  int32_t number;                 // current number, -1 none
  int32_t intent;                 // current intent
  InlineProfileNode* head;
  InlineProfileNode* current;     // gCurrentInlineProfile
};

extern InlineProfileState gInlineProfileState;
extern InlineProfileNode* gInlineProfiles;   // the chain (same as gInlineProfileState.head)
#define gCurrentInlineProfile (gInlineProfileState.current)
extern int32_t gInlineProfileActive;          // 1 while a job's embedded profile is in force
extern int32_t gCmsLoaded;                    // the library was loaded

// Bytes of a node and its slot record; the profile bytes follow them.
#define INLINE_PROFILE_RECORD_BYTES (sizeof(InlineProfileNode) + sizeof(ProfileSlot))

// Appends an embedded profile (copied) to the chain; returns the node or 0.
InlineProfileNode* AddInlineProfile(const void* data, uint32_t size);
// Frees the nodes AddInlineProfile made (blocks given to SetJobInlineProfile
// stay their owner's) and clears the chain and the embedded-profile state (job end).
void FreeInlineProfiles();
// Makes block (a node laid out as above, owned by the caller) the job's only
// embedded profile, or none for null; clears the embedded-profile state first.
void SetJobInlineProfile(uint8_t* block);

// ---- Operations ----

int LoadColorManagement();
void UnloadColorManagement();
int GetColorTransform(int index);
// Builds transform `index` on a thread of its own while the caller goes on
// (a pass sets its interpreter up meanwhile): GetColorTransform then finds it
// built, or waits for the build under the table's lock. Nothing is started
// where colour management is off, the transform is there or failed, or the
// job's embedded profile would serve it (that build announces itself).
// WaitColorTransformBuild waits for the thread and ends it.
void PrebuildColorTransform(int index);
void WaitColorTransformBuild();
void InvalidateColorTransforms();
int FreeColorTransform(int index, int report);
void FreeAllColorTransforms();
uint32_t OpenSlotProfile(const char* path, int slot);
// The file of a slot's profile: the path itself, in the slot's default
// folder, or anywhere under CMSSearchPath; 1 with its full path in found.
int FindSlotProfileFile(const char* path, int slot, char* found, size_t size);
uint32_t OpenInlineProfile(int number);
void GetProfileTag(uint32_t profile, uint32_t signature, void* tag);
void GetProfileDescription(const char* path, char* buffer, int bufferSize, int slot);
void CheckProfileSlots(int first);
int CheckProfileSlot(const char* path, int slot);
int ClassifySlotProfile(const char* path, int slot);
int ClassifyInlineProfile(int number);
int UseInlineProfileFor(int index);
void StartJobColorManagement(InlineProfileNode* node);
