// The rendered-page map: which raster file holds the rendering of a page of a
// source file. Render passes record the pages they produce; later items of
// the same file and page (duplicates, further pages of a multipage file)
// print from that raster instead of rendering again.
#pragma once
#include <windows.h>
#include <stdint.h>

enum : uint32_t { RENDERED_DELETE_FILE = 1u << 0 }; // delete the rendered file when the map is freed

struct RenderedPageEntry {
    uint32_t flags;          // RENDERED_*
    int32_t page;            // 0-based page of the source file
    ATOM source;             // source path, local atom
    ATOM rendered;           // rendered path, local atom
    RenderedPageEntry* next;
};
extern RenderedPageEntry* gRenderedPages;

// Appends an entry; 1, or 0 after message 292.
int AddRenderedPage(const char* source, const char* rendered, int32_t page, int deleteFile);
// 1 and the rendered path (255 bytes) when the source (any case) and page are mapped.
int FindRenderedPage(const char* source, char* outPath, int32_t page);
void RemoveRenderedPageByFile(const char* rendered);
void RenameRenderedPageSource(const char* oldSource, const char* newSource, int32_t page);
// Frees every entry; deletes the rendered files flagged for it.
void FreeRenderedPageMap();
// Maps every page of the current job (gJobPageInfo) of source to its valid
// display cache file at the record's rotation (kept when the map is freed);
// 1 when every page has one, else the whole map is freed and 0.
struct DisplayCacheRecord;
int MapExistingRenderedPages(const char* source, const DisplayCacheRecord* record);
