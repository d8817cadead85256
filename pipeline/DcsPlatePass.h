// The passes of a pre-separated DCS 2.0 job: each embedded plate is
// interpreted in a pass of its own into a grey plate file of the job's plate
// set, its plate the ink its name gives (a process ink, an installed extra
// ink, or a spot plate merged through its spot colour's tint curves); after
// the last plate the job prints once as a plate job of those files.
#pragma once
#include <stdint.h>

// Sets up the pass of the job's next plate: its data become the job's data,
// gPlateOfPage its plate. 0 (reported) when the file's plates cannot be read.
int BeginDcsPlatePass(const char* path);
// Stores a band of the plate's page (grey rows, light); 0 after a write error.
int StoreDcsPlateBand(int endLine, int startLine, const uint8_t* data, uint32_t bytes);
// The plate pass names its plate's layer on the messages window. With fast
// separations on, a spot plate (or an extra ink the printer's ink group
// cannot print) is not interpreted: its layer is named ignored,
// WarnSpotColorsIgnored warns and, unless IgnoreFastSpots, the job stops.
// 1 when the plate in hand is skipped so.
int AnnounceDcsPlate();
// Ends the plate's pass: the plate joins the set. After the last plate the
// job becomes the plate job of the set (JOB_PLATE_FILES), or, when stopped or
// failed, the set and its files are dropped; the job's data are put back.
// Returns ok, or 0 when the set cannot be printed.
int EndDcsPlatePass(const char* path, int ok);
// After the plate job's pass (ok: it printed): its plate files are deleted
// and the job's own records put back; when the job has a further page's set,
// that set becomes the next plate job. A stopped or failed job's sets all go
// with their files. Returns ok, or 0 when the next set cannot be printed;
// ok as it is when no plate job is pending.
int EndDcsPlateJob(int ok);

// ---- Pre-separated PostScript pages ----
// A PostScript job whose pages are plates, each announced by "%%PlateColor:"
// (and counted by "%%Page:" or "%%QRKPageBegin:"), as page-layout programs
// write separations. The job runs in one pass; the scan of its fed chunks
// gives each page its plate (gPlateOfPage), the page's grey rows become that
// plate's file in the plate set of its document page (a "%%Page:" number
// above the last starts the next one), and after the pass each document
// page's plates print as a plate job of their own, page after page.

// Whether the pass feeds a job with plate pages (set by the pass's start).
int PreSeparatedPagesPass();
// The pass of a job with plate pages begins: the current set and the scan
// are cleared. 0 when the job has no plate pages (the pass is as any other).
int BeginPreSeparatedPages(const char* path);
// Scans a chunk about to be fed: returns how many of its bytes go to the
// interpreter now. A "%%PlateColor:" comment ends the part fed now (the next
// chunk starts with its colour name); a keyword cut by the chunk's end starts
// the next chunk. quiet: no messages-window lines.
uint32_t ScanPreSeparatedPage(const char* chunk, uint32_t length, int quiet);
// Stores a band of a plate page; bands of pages without a plate (ignored
// colours) are dropped. 0 after a write error.
int StorePreSeparatedBand(int firstBand, int endLine, int startLine, const uint8_t* data, uint32_t bytes);
// The pass has ended: the plates found become the plate job (as
// EndDcsPlatePass). Returns ok, or 0 when they cannot be printed.
int EndPreSeparatedPages(const char* path, int ok);

// ---- Plate sets other passes make ----
// A pass that writes a job's plates itself: the current set is cleared for
// the job (its plate folder the temporary folder) and the job's records kept.
void StartJobPlateSet(const char* path);
// The current set prints next as the job's plate job (as after a DCS job's
// last plate; EndDcsPlateJob deletes its files and puts the records back).
// 0 when the set cannot be printed (reported, its files deleted).
int PrintJobPlateSet(const char* path);
// 1 while the plate job of a pass's plates prints: its plates are the
// device's pixels (the job's scale and turn already in them).
int PlateJobOfPass();
