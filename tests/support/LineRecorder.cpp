// Test support: the messages-window line recorder.
#include "LineRecorder.h"
#include "shell/MessagesWindow.h"

// Passes each line from the messages window's hook to the current recorder; keep one at a time, as
// destroying any recorder stops recording.
static LineRecorder* gActiveRecorder = nullptr;

static void RecordLine(int flags, const char* text) {
  if (gActiveRecorder) gActiveRecorder->lines.push_back({flags, text ? text : ""});
}

LineRecorder::LineRecorder() {
  gActiveRecorder = this;
  gMessageLineRecorder = RecordLine;
}

LineRecorder::~LineRecorder() {
  gMessageLineRecorder = nullptr;
  gActiveRecorder = nullptr;
}
