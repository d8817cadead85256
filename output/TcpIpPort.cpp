// The TCP/IP printer port (port index 6, "TCP/IP printer"): the address
// settings into its port record, a connection test for the printer set-up,
// and the connection of an output job: opened non-blocking to the printer's
// port 9100 (or its own port), fed by the writer, which retries what a full
// socket buffer did not take, and drained before it closes. Windows sockets
// 1.1; every operation brackets its work with WSAStartup and WSACleanup.
#include <winsock.h>
#include <windows.h>

#include "output/Output.h"
#include "shell/PrinterList.h"
#include "shell/SettingsVariables.h"
#include "shell/TimeTexts.h"
#include <cstdio>

enum { TCPIP_RECORD_FIRST = 4, TCPIP_HANDLE_BASE = 2, RAW_PRINTER_PORT = 9100 };
enum { WAIT_STEP_MS = 100, CLOSE_WAIT_STEP_MS = 500, CLOSE_WAIT_STEPS = 41 };

// Longest wait for a printer to answer a connect (ms); a stop ends it at once.
int gTcpIpConnectTimeoutMs = 10000;

// What the last send did not take: the writer retries it, and the close
// sends what a stop or a failed write left behind.
static const uint8_t* gUnsentData = nullptr;
static uint32_t gUnsentCount = 0;

static PrinterPortRecord* RecordOfHandle(int handle) {
  int index = handle + TCPIP_RECORD_FIRST;
  return index >= PORT_TCPIP && index < kPrinterPortCount ? &gPrinterPorts[index] : nullptr;
}

static bool StartSockets() {
  WSADATA data;
  return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

int SplitIpAddressOctets(unsigned short* cells, const uint8_t* address) {
  for (int i = 0; i < 4; ++i) cells[i] = address[i];
  return address[3] != 0 && address[3] != 255;
}

void ConvertIpAddressText(char* text, uint8_t* address, int toBinary) {
  if (!toBinary) {
    sprintf(text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return;
  }
  unsigned values[4];
  int used = 0;
  bool valid = sscanf(text, " %u.%u.%u.%u %n", &values[0], &values[1], &values[2], &values[3], &used) == 4 &&
               text[used] == '\0';
  for (unsigned value : values) valid = valid && value <= 255;
  for (int i = 0; i < 4; ++i) address[i] = valid ? (uint8_t)values[i] : 0;
}

int LoadTcpIpPortSettings(int) {
  unsigned short cells[4];
  if (!IPAddress1[0] || !SplitIpAddressOctets(cells, IPAddress1)) return 0;
  PrinterPortRecord& record = gPrinterPorts[PORT_TCPIP];
  memcpy(&record.address, IPAddress1, 4);
  record.useOwnPort = IPNo91001 != 0;
  record.tcpPort = (uint16_t)IPPort1;
  record.flags |= PORTREC_TCPIP_ADDRESS;
  gTcpIpPortCount = 1;
  return 1;
}

// 1 when the socket is connected and writable, 0 when the wait ran out, -1
// when the connection failed (a refused connect lands in the error set, or
// is writable with its error in SO_ERROR).
static int WaitWritable(SOCKET socket, int milliseconds) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval limit = {milliseconds / 1000, (milliseconds % 1000) * 1000};
  int count = select(0, nullptr, &writable, &failed, &limit);
  if (count == SOCKET_ERROR || FD_ISSET(socket, &failed)) return -1;
  if (count == 0 || !FD_ISSET(socket, &writable)) return 0;
  int error = 0, size = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, (char*)&error, &size) == SOCKET_ERROR || error) return -1;
  return 1;
}

int WaitTcpIpWritable(int handle, int milliseconds) {
  PrinterPortRecord* record = RecordOfHandle(handle);
  return record && record->socket != -1 && WaitWritable((SOCKET)record->socket, milliseconds) == 1;
}

// Connects the record's socket to its printer without binding it to a
// local address (the printer is reached by whatever route the system
// picks). The wait for an answer is bounded and ends on a stop.
static int ConnectTcpIpSocket(int handle) {
  PrinterPortRecord* record = RecordOfHandle(handle);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return 0;
  record->socket = (int32_t)s;
  ULONG nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) return 0;
  sockaddr_in peer = {};
  peer.sin_family = AF_INET;
  peer.sin_port = htons((u_short)(record->useOwnPort ? record->tcpPort : RAW_PRINTER_PORT));
  peer.sin_addr.s_addr = record->address;
  if (connect(s, (sockaddr*)&peer, sizeof peer) == 0) return 1;
  if (WSAGetLastError() != WSAEWOULDBLOCK && WSAGetLastError() != WSAEINPROGRESS) return 0;
  for (int waited = 0; waited < gTcpIpConnectTimeoutMs && !IsStopRequested(); waited += WAIT_STEP_MS) {
    int state = WaitWritable(s, WAIT_STEP_MS);
    if (state) return state > 0;
  }
  return 0;
}

static void CloseSocket(PrinterPortRecord* record) {
  if (record->socket != -1) closesocket((SOCKET)record->socket);
  record->socket = -1;
}

int TestTcpIpPort(const char* addressText, int useOwnPort, int port, int recordIndex) {
  PrinterPortRecord* record = RecordOfHandle(recordIndex);
  uint8_t address[4];
  char text[32];
  lstrcpynA(text, addressText ? addressText : "", sizeof text);
  ConvertIpAddressText(text, address, 1);
  if (!record || !StartSockets()) return 0;
  memcpy(&record->address, address, 4);
  record->useOwnPort = useOwnPort != 0;
  record->tcpPort = (uint16_t)port;
  record->socket = -1;
  int connected = ConnectTcpIpSocket(recordIndex);
  if (connected) record->flags |= PORTREC_TCPIP_ADDRESS;
  else record->flags &= (uint8_t)~PORTREC_TCPIP_ADDRESS;
  CloseSocket(record);
  WSACleanup();
  return connected;
}

HANDLE OpenTcpIpPort(int index) {
  int handle = index + TCPIP_HANDLE_BASE;
  PrinterPortRecord* record = RecordOfHandle(handle);
  if (!record || !StartSockets()) return 0;
  record->flags &= (uint8_t)~PORTREC_CONNECTED;
  gUnsentData = nullptr;
  gUnsentCount = 0;
  record->socket = -1;
  if ((record->flags & PORTREC_TCPIP_ADDRESS) && ConnectTcpIpSocket(handle)) record->flags |= PORTREC_CONNECTED;
  if (!(record->flags & PORTREC_CONNECTED)) {
    CloseTcpIpPort(handle);
    return 0;
  }
  return (HANDLE)(intptr_t)handle;
}

int SendTcpIpData(HANDLE handle, const uint8_t* data, uint32_t length) {
  PrinterPortRecord* record = RecordOfHandle((int)(intptr_t)handle);
  if (!record || record->socket == -1) return -1;
  int sent = send((SOCKET)record->socket, (const char*)data, (int)length, 0);
  if (sent == SOCKET_ERROR) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return -1;
    sent = 0;
  }
  gUnsentData = data + sent;
  gUnsentCount = length - (uint32_t)sent;
  return sent;
}

// Waits, in half-second steps, until the socket takes data again.
static bool WaitToDrain(SOCKET socket) {
  for (int step = 0; step < CLOSE_WAIT_STEPS; ++step) {
    int state = WaitWritable(socket, CLOSE_WAIT_STEP_MS);
    if (state) return state > 0;
  }
  return false;
}

void CloseTcpIpPort(int handle) {
  PrinterPortRecord* record = RecordOfHandle(handle);
  if (!record) return;
  if (record->socket != -1 && (record->flags & PORTREC_CONNECTED)) {
    SOCKET s = (SOCKET)record->socket;
    if (WaitToDrain(s) && gUnsentCount) {
      send(s, (const char*)gUnsentData, (int)gUnsentCount, 0);
      WaitToDrain(s);
    }
    gUnsentCount = 0;
  }
  CloseSocket(record);
  record->flags &= (uint8_t)~PORTREC_CONNECTED;
  WSACleanup();
}
