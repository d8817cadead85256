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
// Ends the plate's pass: the plate joins the set. After the last plate the
// job becomes the plate job of the set (JOB_PLATE_FILES), or, when stopped or
// failed, the set and its files are dropped; the job's data are put back.
// Returns ok, or 0 when the set cannot be printed.
int EndDcsPlatePass(const char* path, int ok);
// After the plate job's pass: the plate files are deleted and the job's own
// records put back. Nothing when no DCS plate job is pending.
void EndDcsPlateJob();
