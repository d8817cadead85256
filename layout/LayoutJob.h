// Layout job processing on the job thread: the current layout is prepared
// for its output pass (positions at the run's resolution, marks, items that
// need a pass of their own rendered into intermediate rasters, the composed
// page's extent, origin and records), or its one item is printed straight
// from its file.
#pragma once
#include <stdint.h>

// 1 when the current layout holds items, so that a run goes through it.
int LayoutJobPending(void);
// 1 when the layout page (or its single item) is ready to print; 0 when the
// layout is empty or processing failed.
int ProcessLayoutJob(void);
// Fills the composed page's job records for a page of width x length pixels
// and reserves the composition buffer (2 MB down to 512 KB); 0 when no buffer
// could be had or the page cannot be planned.
int SetUpLayoutJobRecord(int32_t width, int32_t length);
// 1 when every item is printer-ready data in the run's print mode, so that
// the page is copied without colour conversion.
int CheckLayoutPrinterReady(void);
// Frees the composition buffer when it came from the heap.
void FreeLayoutCompositionBuffer(void);

// Whether an item is rendered in a pass of its own before composition.
struct LayoutItem;
int ItemNeedsOwnPass(const LayoutItem* item);
