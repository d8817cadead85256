// Records of the interim stubs of the settings tests; goes with them.
#pragma once
#include <windows.h>

struct InterimCall {
  UINT textId, captionId, type;
  int calls;
};
extern InterimCall gInterimLastMessageBox;
extern InterimCall gInterimLastJobError;
