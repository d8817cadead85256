// The colour-management library as the colour code reaches it: its file
// name, the error texts, and evaluation of a table transform under the
// transform lock. Only ProfileSlots.cpp holds the library's entries.
#pragma once
#include <stdint.h>

#include "platform/cms/QmCms.h"

#define QM_CMS_LIBRARY_NAME "qmcms.dll"

extern const char* gCmsLibraryName;  // QM_CMS_LIBRARY_NAME; tests name a missing one
extern uint32_t gCmsSession;  // the library's context value, 0 when not initialised

// The library's text of an error code, NUL-terminated within size bytes.
void GetCmsErrorText(int32_t code, char* buffer, int size);
// Evaluates transform index of the table; SP_ERROR_NO_TRANSFORM when it has no handle.
int32_t EvaluateColorTransform(int index, const PixelLayout* in, const PixelLayout* out);
