// What the colour code uses of the rest of the system, declared as their
// owners declare them: settings variables, run flags, message boxes and the
// messages window, file search, the printer's ink-set queries, the profile
// decipherer and the named-colour cache. No system header here.
#pragma once
#include <stdint.h>

// Settings variables (the settings key catalogue).
extern int32_t ColorBlind;               // colour management is on
extern int32_t UseSimulationProfile;     // chain the simulation profile (slot 10)
extern int32_t UseLABtoLABProfile;       // Lab sources go through slot 11
extern int32_t HueLock;                  // keep pure colours clean
extern int16_t PureHueLock;              // only tracked pure colours
extern int32_t TrackPureCyan, TrackPureMagenta, TrackPureYellow;
extern int32_t TrackPureRed, TrackPureGreen, TrackPureBlue;
extern int16_t HueLockThreshold[4];      // C, M, Y, K in 1/100 %
extern char DefaultCMSInputPath[256];    // default folder of the input profiles
extern char DefaultCMSOutputPath[256];   // default folder of the other profiles
extern char CMSSearchPath[256];          // folder tree searched for profiles

// Run state.
extern char gProgramDir[256];            // program folder, with a trailing backslash
extern int32_t gCalibrationMode;         // calibration print: no colour transforms
extern int32_t gMediaTintActive;         // paper white goes through the profile
extern int32_t gDisplayMode;             // the run renders for the display window
extern void* gMainWindow;                // HWND of the main window

// Message boxes, job errors and the messages window.
int ShowMessageBox(void* instance, void* owner, int textId, int captionId, const char* extraText,
                   unsigned type);
int ReportJobError(int textId, int captionId, int force, int quiet);
void ShowMessageLine(int flags, const char* text);

// Files: finds fileName below folder (any depth); fileName becomes the full path.
bool FindFileInFolderTree(char* folder, char* fileName, int anyFolder);

// Printer and ink-set queries.
int GetColorOutputChannelCount();
int QueryInkSetGroup(int32_t* extended, int32_t* seven, int32_t* eight, int32_t* alternative,
                     int honourOutputMode);
int GetSpotProfileChannelCount(int extended, int seven, int eight, int alternative);
int GetIndependentInkCount();

// Enciphered profile files.
int IsEncipheredProfileFile(const char* path);
int DecipherProfileFile(const char* path, uint8_t** buffer, uint32_t* size);
int CheckProfileBufferSize(const uint8_t* buffer, uint32_t size);

// Named-colour matching.
int StartColorMatching(int channels, int forMonitor, int clearOnly);
void FreeNamedColorCache();
