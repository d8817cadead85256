// The main-window requests 65-69 through which other threads change the
// lists. A request travels in an envelope on the heap: when the sender's
// time runs out it abandons the envelope, and a late handler then frees it
// instead of writing into a sender that has gone. A timed-out request is a
// failure (-1), never slot 0.
#include "queue/JobLists.h"
#include "queue/Queue.h"
#include "queue/QueueInternal.h"
#include "queue/Spooler.h"
#include <commctrl.h>
#include <cstring>
#include <new>
#include "resources/plovadlg.h"
#include "shell/Commands.h"
#include "shell/MainWindow.h"

namespace {

enum : LONG { ENVELOPE_WAITING = 0, ENVELOPE_ABANDONED = 1, ENVELOPE_ANSWERED = 2 };

struct QueueRequestEnvelope {
  QueueRequest request;
  uint8_t descriptor[JOB_DESCRIPTOR_BYTES]; // the sender's data, copied
  char name[MAX_PATH];
  SpoolerTimerRequest timers; // with hasTimers: timer changes of a pass
  int hasTimers;
  volatile LONG state;
};

// The list of a request: exactly one of the two list bits.
JobList* RequestList(const QueueRequest* request) {
  uint8_t bits = request->list & (REQUEST_DONE_LIST | REQUEST_JOB_LIST);
  if (bits == REQUEST_DONE_LIST) return gDoneList;
  if (bits == REQUEST_JOB_LIST) return gJobList;
  return nullptr;
}

} // namespace

void ApplyRemoveEntryRequest(QueueRequest* request) {
  JobList* list = RequestList(request);
  if (list && request->data) RemoveQueueEntry((const char*)request->data, list);
}

void ApplyAddEntryRequest(QueueRequest* request) {
  JobList* list = RequestList(request);
  request->result = -1;
  if (!list || !request->data) return;
  uint8_t descriptor[JOB_DESCRIPTOR_BYTES];
  memcpy(descriptor, request->data, sizeof descriptor);
  if (request->list & REQUEST_PRIORITY) {
    uint8_t* flags = descriptor + JOB_DESCRIPTOR_ENTRY;
    PutStored32(flags, GetStored32(flags) | ENTRY_PRIORITY);
  }
  request->result = AddQueueEntry(descriptor, request->jobNumber, (request->options & REQUEST_USE_HOLD_BOX) != 0, list);
}

void ApplyEntryStatusRequest(QueueRequest* request) {
  JobList* list = RequestList(request);
  if (!list) return;
  // The first bit set, in this order, names the status.
  static const struct { uint8_t byte, bit; int status; } kStatusBits[] = {
      {0, 0x04, STATUS_PRINTING}, {0, 0x20, STATUS_ON_HOLD},   {0, 0x08, STATUS_READY_PRIORITY},
      {0, 0x10, STATUS_READY},    {0, 0x40, STATUS_DONE},      {0, 0x80, STATUS_CANCELLED},
      {1, 0x01, STATUS_TOO_WIDE},
  };
  int status = 0;
  for (const auto& row : kStatusBits)
    if ((row.byte ? request->options : request->list) & row.bit) {
      status = row.status;
      break;
    }
  const char* name = (const char*)request->data;
  if (status && name && name[0]) SetEntryStatusByName(name, status, list);
}

void ApplySelectionRequest(QueueRequest* request) {
  JobList* list = RequestList(request);
  if (list) SyncListSelection(list);
}

void ApplyReceiveHoldRequest(QueueRequest* request) {
  if ((request->list & (REQUEST_DONE_LIST | REQUEST_JOB_LIST)) != REQUEST_JOB_LIST || !gJobList) return;
  bool busy = (request->options & REQUEST_BUSY) != 0, idle = (request->options & REQUEST_IDLE) != 0;
  if (busy == idle) return;
  if (busy)
    gJobList->flags |= LIST_BUSY;
  else
    gJobList->flags &= ~LIST_BUSY;
  HWND toolBar = gJobQueueWindow ? FindWindowExA(gJobQueueWindow, nullptr, TOOLBARCLASSNAMEA, nullptr) : nullptr;
  for (; toolBar; toolBar = FindWindowExA(gJobQueueWindow, toolBar, TOOLBARCLASSNAMEA, nullptr))
    SendMessageA(toolBar, TB_ENABLEBUTTON, 112, MAKELONG(busy ? TRUE : FALSE, 0));
}

LRESULT HandleQueueRequest(WORD id, LPARAM lParam) {
  QueueRequestEnvelope* envelope = (QueueRequestEnvelope*)lParam;
  if (!envelope) return 0;
  QueueRequest request = envelope->request; // the handler's own copy
  switch (id) {
    case CMD_QUEUE_REMOVE_JOB: ApplyRemoveEntryRequest(&request); break;
    case CMD_QUEUE_ADD_JOB: ApplyAddEntryRequest(&request); break;
    case CMD_QUEUE_SET_STATUS: ApplyEntryStatusRequest(&request); break;
    case CMD_QUEUE_SYNC_SELECTION: ApplySelectionRequest(&request); break;
    case CMD_QUEUE_SET_BUSY: ApplyReceiveHoldRequest(&request); break;
  }
  if (envelope->hasTimers) ApplySpoolerTimerRequest(envelope->timers);
  envelope->request.result = request.result;
  if (InterlockedCompareExchange(&envelope->state, ENVELOPE_ANSWERED, ENVELOPE_WAITING) == ENVELOPE_ABANDONED)
    delete envelope;
  return 0;
}

int SendQueueRequest(WORD id, QueueRequest* request) {
  request->result = -1;
  QueueRequestEnvelope* envelope = new (std::nothrow) QueueRequestEnvelope();
  if (!envelope) return -1;
  envelope->request = *request;
  envelope->request.result = -1;
  if (id == CMD_QUEUE_ADD_JOB && request->data) {
    memcpy(envelope->descriptor, request->data, JOB_DESCRIPTOR_BYTES);
    envelope->request.data = envelope->descriptor;
  } else if (request->data) {
    lstrcpynA(envelope->name, (const char*)request->data, sizeof envelope->name);
    envelope->request.data = envelope->name;
  }
  // On the user-interface thread the request runs in place.
  if (gMainWindow && GetWindowThreadProcessId(gMainWindow, nullptr) == GetCurrentThreadId()) {
    HandleQueueRequest(id, (LPARAM)envelope);
    request->result = envelope->request.result;
    delete envelope;
    return 0;
  }
  DWORD_PTR answer = 0;
  int answered = SendMainWindowRequest(id, (LPARAM)envelope, &answer);
  if (!answered &&
      InterlockedCompareExchange(&envelope->state, ENVELOPE_ABANDONED, ENVELOPE_WAITING) == ENVELOPE_WAITING)
    return -1; // the handler, should it still run, frees the envelope
  if (envelope->state != ENVELOPE_ANSWERED) {
    // Answered "done" but never handled (no window): nobody else holds it.
    delete envelope;
    return -1;
  }
  request->result = envelope->request.result;
  delete envelope;
  return 0;
}

// Timer changes of a pass ride on command 68 without a list bit, so that they
// are made on the user-interface thread; a late handler still makes them.
void SendSpoolerTimerRequest(const SpoolerTimerRequest& timers) {
  QueueRequestEnvelope* envelope = new (std::nothrow) QueueRequestEnvelope();
  if (!envelope) return;
  envelope->timers = timers;
  envelope->hasTimers = 1;
  DWORD_PTR answer = 0;
  int answered = SendMainWindowRequest(CMD_QUEUE_SYNC_SELECTION, (LPARAM)envelope, &answer);
  if (!answered &&
      InterlockedCompareExchange(&envelope->state, ENVELOPE_ABANDONED, ENVELOPE_WAITING) == ENVELOPE_WAITING)
    return;
  delete envelope;
}

void SetJobListBusy(int busy) {
  QueueRequest request{};
  request.list = REQUEST_JOB_LIST;
  request.options = busy ? REQUEST_BUSY : REQUEST_IDLE;
  SendQueueRequest(CMD_QUEUE_SET_BUSY, &request);
}
