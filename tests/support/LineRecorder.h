// Test support: records the lines written to the messages window
// (ShowMessageLine) instead of sending them to the main window.
#pragma once
#include <string>
#include <vector>

struct RecordedLine {
  int flags;        // the line's flags (0x10 emphasised)
  std::string text; // the text as written
};

// While one exists, every ShowMessageLine call is recorded in lines.
struct LineRecorder {
  std::vector<RecordedLine> lines;
  LineRecorder();
  ~LineRecorder();
  LineRecorder(const LineRecorder&) = delete;
  LineRecorder& operator=(const LineRecorder&) = delete;
};
