// Test support: the message box recorder behind ShowMessageBox's hook.
#include "support/MessageBoxRecorder.h"
#include "shell/MainWindow.h"

// Diverts ShowMessageBox calls into the live recorder: the constructor saves the current hook and
// installs RecordBox, which appends to boxes and returns answer, and the destructor restores the
// saved hook. The statics hold one recorder, so lifetimes must not overlap.
static MessageBoxRecorder* gActiveRecorder;
static int (*gPreviousRecorder)(UINT, UINT, const char*, UINT);

static int RecordBox(UINT textId, UINT captionId, const char* extraText, UINT type) {
  gActiveRecorder->boxes.push_back({textId, captionId, extraText ? extraText : "", type});
  return gActiveRecorder->answer;
}

MessageBoxRecorder::MessageBoxRecorder() {
  gActiveRecorder = this;
  gPreviousRecorder = gMessageBoxRecorder;
  gMessageBoxRecorder = RecordBox;
}

MessageBoxRecorder::~MessageBoxRecorder() {
  gMessageBoxRecorder = gPreviousRecorder;
  gActiveRecorder = nullptr;
}

bool MessageBoxRecorder::Saw(UINT textId) const {
  for (const auto& box : boxes)
    if (box.textId == textId) return true;
  return false;
}
