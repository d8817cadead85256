// The rendered-page map: a list of (source file, page) -> rendered raster
// file, the paths kept as atoms of the process's local atom table. Lookups
// compare the source path without regard to case (atoms do) and the page
// exactly. An entry whose path cannot become an atom (too long) is refused
// like one that cannot be allocated.
#include "layout/RenderedPages.h"
#include "display/Display.h"
#include "pipeline/JobFile.h"
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include <cstdlib>
#include <cstring>

// Keeps a singly linked list that tells which raster file holds a given page of a source file. A
// listed entry owns one reference on each of its two atoms: AddRenderedPage takes them,
// RenameRenderedPageSource swaps one, and FreeEntry gives both back after the caller has unlinked
// the entry. MapExistingRenderedPages fills the list from the display cache through the same find
// and add calls, and on failure empties it completely, including entries that were there before.
RenderedPageEntry* gRenderedPages = nullptr;


static int MemoryShort() {
    ReportJobError(IDS_LAYOUT_MEMORY_ERROR, IDS_CAPTION_MEMORY, 0, 0);
    return 0;
}

int AddRenderedPage(const char* source, const char* rendered, int32_t page, int deleteFile) {
    RenderedPageEntry* entry = (RenderedPageEntry*)calloc(1, sizeof *entry);
    if (!entry) return MemoryShort();
    entry->source = source && *source ? AddAtomA(source) : 0;
    entry->rendered = rendered && *rendered ? AddAtomA(rendered) : 0;
    // A null or empty path ends here too, as atom 0. The one atom that was obtained is released,
    // or its reference would outlive the entry.
    if (!entry->source || !entry->rendered) {
        if (entry->source) DeleteAtom(entry->source);
        if (entry->rendered) DeleteAtom(entry->rendered);
        free(entry);
        return MemoryShort();
    }
    entry->page = page;
    entry->flags = deleteFile ? RENDERED_DELETE_FILE : 0;
    RenderedPageEntry** tail = &gRenderedPages;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
    return 1;
}

// FindAtomA takes no reference, so nothing is released here. A null outPath only tests whether the
// page is mapped.
int FindRenderedPage(const char* source, char* outPath, int32_t page) {
    ATOM atom = source && *source ? FindAtomA(source) : 0;
    if (!atom) return 0;
    for (RenderedPageEntry* e = gRenderedPages; e; e = e->next)
        if (e->source == atom && e->page == page) {
            if (outPath && !GetAtomNameA(e->rendered, outPath, 255)) return 0;
            return 1;
        }
    return 0;
}

static void FreeEntry(RenderedPageEntry* e, bool deleteFile) {
    if (deleteFile && (e->flags & RENDERED_DELETE_FILE)) {
        // The name has to be read before the atoms are released, since the last DeleteAtom
        // discards the string.
        char path[256];
        if (GetAtomNameA(e->rendered, path, sizeof path) && FileExists(path, nullptr, nullptr)) DeleteFileA(path);
    }
    DeleteAtom(e->source);
    DeleteAtom(e->rendered);
    free(e);
}

void RemoveRenderedPageByFile(const char* rendered) {
    char name[256];
    // Walking the links rather than the entries lets the head be removed like any other. The
    // comparison is case-sensitive, and the raster file stays on disk.
    for (RenderedPageEntry** link = &gRenderedPages; *link; link = &(*link)->next) {
        RenderedPageEntry* e = *link;
        if (GetAtomNameA(e->rendered, name, sizeof name) && strcmp(name, rendered) == 0) {
            *link = e->next;
            FreeEntry(e, false);
            return;
        }
    }
}

void RenameRenderedPageSource(const char* oldSource, const char* newSource, int32_t page) {
    ATOM old = oldSource && *oldSource ? FindAtomA(oldSource) : 0;
    if (!old || !newSource || !*newSource) return;
    for (RenderedPageEntry* e = gRenderedPages; e; e = e->next)
        if (e->source == old && e->page == page) {
            // The new atom is taken before the old one is released, so a failure leaves the entry
            // as it was.
            ATOM renamed = AddAtomA(newSource);
            if (!renamed) return;
            DeleteAtom(e->source);
            e->source = renamed;
            return;
        }
}

void FreeRenderedPageMap() {
    while (gRenderedPages) {
        RenderedPageEntry* e = gRenderedPages;
        gRenderedPages = e->next;
        FreeEntry(e, true);
    }
}

int MapExistingRenderedPages(const char* source, const DisplayCacheRecord* record) {
    int pages = gJobPageInfo.pageCount > 0 ? (int)gJobPageInfo.pageCount : 1;
    int rotation = record ? (int)record->stamp.rotation : 0;
    for (int page = 0; page < pages; ++page) {
        if (FindRenderedPage(source, nullptr, page)) continue;
        DisplayCacheRecord found;
        // The map counts pages from 0 and the cache search from 1: with three pages, 0 to 2 are
        // looked up as 1 to 3.
        if (!FindCachedDisplayFile(source, nullptr, &found, page + 1, rotation, 0, nullptr, nullptr) ||
            !AddRenderedPage(source, found.path, page, 0)) {
            FreeRenderedPageMap();
            return 0;
        }
    }
    return 1;
}
