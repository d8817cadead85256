// Test support: captures ShowMessageBox calls (text id, caption id, extra
// text, type) instead of showing them, for as long as the recorder lives.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

struct RecordedBox {
  UINT textId;
  UINT captionId;
  std::string extraText; // empty when none was given
  UINT type;
};

struct MessageBoxRecorder {
  std::vector<RecordedBox> boxes;
  int answer = IDOK; // the button every box answers with
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  bool Saw(UINT textId) const;
};
