// Internals of the main window shared with its tests: the copy of a worker's
// request block that the command handler works on.
#pragma once
#include <windows.h>
#include "shell/PendingServices.h"

// Room for a copied request block: the message-line request and its text, or
// a plain text request.
struct RequestBlockCopy {
  MessageLineRequest messageLine;
  char text[256];
};

// Returns the lParam the command handler is to use: for commands whose
// sender may stop waiting, the address of a copy in *copy; else lParam.
LPARAM TakeRequestBlock(WPARAM wParam, LPARAM lParam, RequestBlockCopy* copy);

// The registered "commdlg_help" message of the common dialogs' Help button.
extern UINT gCommonDialogHelpMessage;
