// The interpreter host: what the interpreter kit calls back (text output,
// messages, interrupt polls, device values), starting the kit for a RIP pass,
// and the PDF entry points. All of it runs on the RIP thread.
#pragma once
#include <stdint.h>

extern int32_t gInterpreterStarted;        // the kit is started for the pass in progress
extern char gInterpOutputLine[256];        // the output line being gathered
extern int32_t gStopAfterPage;             // output lines are dropped after the last wanted page
extern int32_t gProgressTicksOn, gPollCount, gPollSteps;
extern int32_t gDeviceResolution[2];       // HWResolution as the page set-up reports it
extern int32_t gDevicePageSize[2];         // the pair the page set-up reports with its resolution
extern int32_t gInterpResolution[2];       // resolution last answered to device values 0 and 1
extern uint8_t gDeviceColorType;
extern int32_t gBandsInline;
extern int32_t gDeviceLastBand;
extern int32_t gDeviceExtraValue;
extern int32_t gDeviceOverprintMode;
extern int32_t gPageColorManaged;
extern int32_t gCorrectionsInHooks;

// The pass's set-up for the kit: colour layout (0 grey, 3 RGB, 4 CMYK) and the
// job file the kit may read. Written by RipJobFile before HostInitInterpreter.
extern int32_t gPassColorLayout;
extern char gPassJobFile[256];
extern char gPassScratchFolder[256];       // the pass's private scratch folder

// Kit call-backs.
void HostWriteOutput(const char* buffer, int length);
int HostShowMessage(const char* buffer, int length);
int HostShowMessageText(const char* text);
void HostPollInterrupt(void);
void HostPollDuringRender(void);
const char* HostGetInitFileName(void);

// Device values of the fileband device and its page set-up.
int HostGetDeviceValue(int query);
void HostSetDeviceValue(int query, const int32_t* values);
void HostGetFolders(int kind, char* buffer);

// Starting and stopping the kit for a pass.
int HostInitInterpreter(void);
int HostStartInterpreter(void);
// Ends the interpreted job of the pass and the kit instance; 0 when the kit
// reported an error.
int HostEndInterpreter(void* context);
void HostSendInterrupt(void);
// The last context the kit answered a feed with (null: the job ended).
extern void* gInterpJobContext;
// Feeds job text to the kit; keeps the context.
void* HostFeed(const char* text, uint32_t length);

// The separation files of a job (InterpRenderSeparationFiles), named from
// fileBase, in a scratch folder of their own, gPassScratchFolder while they
// are read: the job text runs the job file path; the device renders its
// pages up to lastPage (from 1; 0 every page). A failed run shows its
// message (the interpreter's lines already on the messages window); a
// stopped one says nothing. 1 when the files are there; every other outcome
// leaves no folder.
struct InterpSeparation;
int HostRenderSeparationFiles(const char* path, const char* fileBase, const char* jobText, int lastPage, float xDpi,
                              float yDpi, int knockOut, InterpSeparation* colours, int capacity, int* count);
// The separation files and their folder go.
void HostRemoveSeparationFiles(void);

// PDF entry points.
bool HostOpenPdfFile(const char* path);
bool HostRunPdfPage(const char* path, int page);
// The identification's fallback for PDF files the structure scanner cannot
// read: page count and first page box through the interpreter (1 found).
struct ByteSource;
int HostScanPdfFile(ByteSource* file, const char* path, uint32_t* pageCount, double box[4]);
