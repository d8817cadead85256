// String-table ids the readers report with: their own texts (resource header)
// and the shared captions and the memory message of the shell.
#pragma once
#include "resources/plovadlg.h"

enum {
    READER_CAPTION_OPEN = 100,          // "Open"
    READER_CAPTION_OPENING_FILE = 101,  // "Opening file"
    READER_CAPTION_MEMORY = 102,        // "Memory Allocation"
    READER_CAPTION_WARNING = 105,       // "Warning"
    READER_CAPTION_ICC_PROFILE = 117,   // "ICC Profile Error"
    READER_MEMORY_ERROR = 204, // "Memory Allocation Error - Aborting"
};
