// The spooler definition file. Each line holds one queue as 26 fields
// separated by ", ": switches 0/1, texts (kept as atoms), numbers in decimal.
// Reading splits at commas and line ends; a field with nothing before its
// separator does not count, leading blanks are skipped, fields after the
// 26th are ignored up to the line end. A text that holds a comma is written
// in double quotes (no Windows name can hold one) and read back whole, so a
// hot folder such as "D:\Jobs, new" keeps the later fields in place; every
// other line is written exactly as before.
#include "shell/SpoolerFile.h"
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include "pipeline/JobFile.h" // ReportJobError
#include "queue/Queue.h"      // ClearSpoolerQueue
#include "resources/plovadlg.h"
#include "shell/Files.h"
#include "shell/ListFiles.h"

namespace {

enum { kFieldCount = 26, kBufferMax = 16 * 1024, kBufferMin = 1024, kTextMax = 253 };

enum FieldKind { FIELD_SWITCH, FIELD_TEXT, FIELD_NUMBER, FIELD_LONG };

// The numbers of the file in record order: fields 12-16, then field 25.
int32_t SpoolQueue::*const kNumbers[6] = {&SpoolQueue::convertType, &SpoolQueue::onEmptyQueue,
                                          &SpoolQueue::depthArea,   &SpoolQueue::timeOut,
                                          &SpoolQueue::rotation,    &SpoolQueue::copies};

// Field positions by kind: first and last position, kind, first option bit,
// text slot or number of the range.
const struct FieldRange {
  int first, last;
  FieldKind kind;
  int slot;
} kFieldRanges[] = {
    {0, 4, FIELD_SWITCH, 0},   // option bits 0-4
    {5, 11, FIELD_TEXT, 0},    // text slots 0-6
    {12, 16, FIELD_NUMBER, 0}, // numbers 1-5
    {17, 23, FIELD_SWITCH, 5}, // option bits 5-11
    {24, 24, FIELD_LONG, 0},   // the 32-bit number (scale value)
    {25, 25, FIELD_NUMBER, 5}, // number 6
};

const FieldRange& RangeOf(int position, int* slot) {
  *slot = 0;
  for (const FieldRange& range : kFieldRanges)
    if (position <= range.last) {
      *slot = range.slot + position - range.first;
      return range;
    }
  return kFieldRanges[0]; // not reached: positions stay below kFieldCount
}

// The file stores the flush rules 2 and 3 exchanged.
int32_t ExchangeFlushRule(int32_t rule) { return rule == 2 ? 3 : rule == 3 ? 2 : rule; }

void StoreField(SpoolQueue* queue, int position, const char* text) {
  int slot;
  const FieldRange& range = RangeOf(position, &slot);
  long long value = strtoll(text, nullptr, 10);
  switch (range.kind) {
    case FIELD_SWITCH:
      if (value != 0) queue->options |= 1u << slot;
      break;
    case FIELD_TEXT:
      if (text[0]) queue->texts[slot] = AddAtomA(text);
      break;
    case FIELD_NUMBER:
      queue->*kNumbers[slot] = (int32_t)(value & 0xFFFF);
      break;
    case FIELD_LONG:
      queue->scaleValue = (int32_t)(uint32_t)(unsigned long long)value;
      break;
  }
}

// The work buffer: 16 KB, or 1 KB less each time down to 1 KB.
char* AllocateWorkBuffer(int* size) {
  for (int bytes = kBufferMax; bytes >= kBufferMin; bytes -= 1024) {
    char* buffer = new (std::nothrow) char[bytes];
    if (buffer) {
      *size = bytes;
      return buffer;
    }
  }
  ReportJobError(IDS_NO_MEMORY_FOR_QUEUES, IDS_CAPTION_MEMORY, 1, 0);
  return nullptr;
}

// Splits the file's text into fields and stores them queue by queue. The
// field being collected survives the end of a piece, so the file is read in
// pieces of the work buffer's size.
class QueueFieldReader {
 public:
  QueueFieldReader(char* field, int capacity) : field_(field), capacity_(capacity) {}

  // Takes one piece of the file; false once every queue is filled.
  bool Take(const char* piece, DWORD length) {
    for (DWORD i = 0; i < length && queue_ < gSpoolQueueCount; ++i) TakeCharacter(piece[i]);
    return queue_ < gSpoolQueueCount;
  }

  // The end of the file ends the field and the queue being read.
  void Finish() {
    if (queue_ < gSpoolQueueCount) EndField(true);
  }

 private:
  void TakeCharacter(char c) {
    bool lineEnd = c == '\r' || c == '\n';
    if (quoted_ && !lineEnd) {
      if (c == '"') quoted_ = false;
      else Append(c);
      return;
    }
    quoted_ = false;
    if (c == ',' || lineEnd) {
      EndField(lineEnd);
      return;
    }
    ++characters_;
    if (length_ == 0 && c == ' ') return; // leading blanks
    if (length_ == 0 && c == '"' && !quoteUsed_) {
      quoted_ = quoteUsed_ = true;
      return;
    }
    Append(c);
  }

  void Append(char c) {
    if (length_ < capacity_ - 1) field_[length_++] = c;
  }

  void EndField(bool endsQueue) {
    bool counted = characters_ > 0 || quoteUsed_;
    field_[length_] = '\0';
    length_ = characters_ = 0;
    quoteUsed_ = false;
    if (!counted) return;
    SpoolQueue* queue = &gSpoolQueues[queue_];
    if (position_ < kFieldCount) StoreField(queue, position_, field_);
    ++position_;
    if (endsQueue) {
      queue->onEmptyQueue = ExchangeFlushRule(queue->onEmptyQueue);
      position_ = 0;
      ++queue_;
    }
  }

  char* field_;
  int capacity_;
  int length_ = 0;      // characters collected for the field
  int characters_ = 0;  // characters seen since the last separator
  bool quoted_ = false; // inside a quoted text
  bool quoteUsed_ = false;
  int position_ = 0; // field number within the line
  int queue_ = 0;    // queue being filled
};

int ReadSpoolerFile(const char* path) {
  memset(gSpoolQueues, 0, sizeof(SpoolQueue) * (size_t)gSpoolQueueCount);
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  int size = 0;
  char* buffer = AllocateWorkBuffer(&size);
  if (!buffer) {
    CloseHandle(file);
    return 0;
  }
  // Half the buffer takes the pieces, the other half the field they build.
  QueueFieldReader reader(buffer + size / 2, size / 2);
  int result = 1;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, (DWORD)(size / 2), &got, nullptr)) {
      ReportJobError(IDS_READ_ERROR, IDS_CAPTION_ERROR, 1, 1);
      result = 0;
      break;
    }
    if (got == 0) {
      reader.Finish();
      break;
    }
    if (!reader.Take(buffer, got)) break;
  }
  delete[] buffer;
  CloseHandle(file);
  return result;
}

void AppendText(std::string* line, uint16_t atom) {
  char text[kTextMax + 1] = "";
  if (atom) GetAtomNameA(atom, text, sizeof text);
  bool quote = strchr(text, ',') != nullptr;
  if (quote) *line += '"';
  *line += text;
  if (quote) *line += '"';
}

void AppendQueueLine(std::string* text, const SpoolQueue& queue) {
  std::string line;
  for (int position = 0; position < kFieldCount; ++position) {
    if (position) line += ", ";
    int slot;
    const FieldRange& range = RangeOf(position, &slot);
    char number[16];
    switch (range.kind) {
      case FIELD_SWITCH:
        line += (queue.options >> slot) & 1 ? '1' : '0';
        continue;
      case FIELD_TEXT:
        AppendText(&line, queue.texts[slot]);
        continue;
      case FIELD_NUMBER: {
        int32_t value = queue.*kNumbers[slot];
        snprintf(number, sizeof number, "%d", (int)(slot == 1 ? ExchangeFlushRule(value) : value));
        break;
      }
      case FIELD_LONG:
        snprintf(number, sizeof number, "%d", (int)queue.scaleValue);
        break;
    }
    line += number;
  }
  *text += line;
  *text += "\r\n";
}

// The whole text is written through a temporary file that replaces the old
// one, so a failed write leaves the previous definitions in place.
int WriteSpoolerFile(const char* path) {
  std::string text;
  for (int i = 0; i < gSpoolQueueCount; ++i) {
    if (!gSpoolQueues[i].texts[QUEUE_MONITORED_FOLDER]) continue;
    AppendQueueLine(&text, gSpoolQueues[i]);
    ClearSpoolerQueue(i, 0);
  }
  int openFailed = 0;
  if (WriteListFileSafely(path, text, &openFailed)) return 1;
  ReportJobError(IDS_WRITE_ERROR, IDS_CAPTION_ERROR, 1, 1);
  return 0;
}

} // namespace

ATOM SpoolQueueFolderAtom(int queue, int comboId) {
  static const int kSlots[7] = {QUEUE_MONITORED_FOLDER, QUEUE_OUTPUT_FOLDER, QUEUE_DONE_FOLDER,
                                QUEUE_TEMPORARY_FOLDER, QUEUE_ERROR_FOLDER, QUEUE_FILE_MASKS, QUEUE_SETUP_FILE};
  if (!gSpoolQueues || queue < 0 || queue >= gSpoolQueueCount || comboId < 101 || comboId > 107) return 0;
  return gSpoolQueues[queue].texts[kSlots[comboId - 101]];
}

int LoadOrSaveSpoolerFile(const char* path, int mode) {
  if (!gSpoolQueues || gSpoolQueueCount <= 0) return 0;
  return mode == SPOOLER_FILE_WRITE ? WriteSpoolerFile(path) : ReadSpoolerFile(path);
}
