// The TCP/IP printer port against real sockets on 127.0.0.1: the address
// texts and octets, the set-up's connection test, an output job's stream
// through the writer to a fast, a slow and a vanishing peer, a refused port
// and a connect that is never answered (bounded, and ended by a stop), and
// port 9100 when the printer's own port is not chosen.
#include <winsock.h>
#include <windows.h>

#include <catch2/catch.hpp>

#include "FamilyTestSupport.h"
#include "TcpPeer.h"
#include "resources/plovadlg.h"
#include "shell/TimeTexts.h"
#include "support/LineRecorder.h"
#include "support/MessageBoxRecorder.h"

namespace {

// The shifted terms break the 256-byte period of i * 7, so a lost, doubled or swapped block
// changes the content: byte 512 is 1 where i * 7 alone would give 0 again.
Bytes Pattern(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = (uint8_t)(i * 7 + (i >> 9) + (i >> 17));
  return bytes;
}

// The TCP/IP printer at 127.0.0.1 as the current destination, put back on exit.
struct TcpOutput {
  // Declared first, so it is destroyed last, after the destructor's body has closed the port and
  // put the other globals back.
  SavedOutputSettings saved;
  uint8_t address[4];
  // These initialisers copy the globals before the constructor's body overwrites them, and the
  // destructor writes the copies back.
  int16_t ownPort = IPNo91001;
  int32_t port = IPPort1, timeout = gTcpIpConnectTimeoutMs;
  PrinterPortRecord record = gPrinterPorts[PORT_TCPIP];
  int16_t count = gTcpIpPortCount;
  TcpOutput(int printerPort, int useOwnPort = 1) {
    // An array cannot be copied by an initialiser, so the address is saved here, before the
    // loopback address replaces it.
    memcpy(address, IPAddress1, 4);
    EnsureOutputBuffers();
    LPT = PORT_SETTING_BASE + PORT_TCPIP;
    WriteRTL = 0, gRtlFileOnly = 0, gRtlCopyWritten = 0, gSeparationOutputFlags = 0;
    gStopRequested = 0;
    memset(&gJobRecord, 0, sizeof gJobRecord);
    const uint8_t loopback[4] = {127, 0, 0, 1};
    memcpy(IPAddress1, loopback, 4);
    IPNo91001 = (int16_t)useOwnPort;
    IPPort1 = printerPort;
    gPrinterPorts[PORT_TCPIP] = PrinterPortRecord();
    // -1 stands for no open socket; the tests look for it again after a close or a failed open.
    gPrinterPorts[PORT_TCPIP].socket = -1;
    // Comes last, when the address, the port and the cleared record are all in place.
    REQUIRE(LoadTcpIpPortSettings(1) == 1);
  }
  ~TcpOutput() {
    // A test that ends early can leave the port open; it is closed while the settings it was
    // opened with still hold.
    if (gOutputHandle) CloseOutputPort(1);
    memcpy(IPAddress1, address, 4);
    IPNo91001 = ownPort, IPPort1 = port, gTcpIpConnectTimeoutMs = timeout;
    gPrinterPorts[PORT_TCPIP] = record;
    gTcpIpPortCount = count;
    gStopRequested = 0;
  }
  // Gives 0 on success and 1 on a refused connection; the error text is dropped because the tests
  // look at the message boxes instead.
  int Open() {
    char error[200] = "";
    return OpenOutputPort(error, sizeof error);
  }
  // Needs a successful Open, which sets gOutputHandle. The result is 0 when the bytes went out and
  // 1 when the write failed.
  int Write(const Bytes& bytes) { return WriteOutputBytes(gOutputHandle, bytes.data(), (uint32_t)bytes.size(), OUTPUT_TO_PORT); }
};

DWORD WINAPI StopAfter300Ms(void*) {
  Sleep(300);
  gStopRequested = 1;
  return 0;
}

} // namespace

TEST_CASE("Only addresses with a host part are printer addresses", "[output][tcpip]") {
  struct {
    uint8_t address[4];
    bool host;
  } cases[] = {
      {{192, 168, 1, 0}, false}, // a network
      {{10, 0, 0, 255}, false},  // a broadcast
      {{10, 0, 0, 7}, true},
      {{127, 0, 0, 1}, true},
      {{172, 16, 255, 254}, true},
  };
  for (const auto& c : cases) {
    // No address in the table contains a 9, so an octet that was not written shows. The octets
    // must be filled in for refused addresses too.
    unsigned short cells[4] = {9, 9, 9, 9};
    CHECK(SplitIpAddressOctets(cells, c.address) == (int)c.host);
    for (int i = 0; i < 4; ++i) CHECK(cells[i] == c.address[i]);
  }
  struct {
    const char* text;
    uint8_t address[4];
  } texts[] = {{"10.0.0.7", {10, 0, 0, 7}},   {" 127.0.0.1 ", {127, 0, 0, 1}}, {"not an address", {0, 0, 0, 0}},
               {"256.1.1.1", {0, 0, 0, 0}},   {"10.0.0", {0, 0, 0, 0}},        {"10.0.0.7x", {0, 0, 0, 0}}};
  for (const auto& t : texts) {
    char text[32];
    strcpy(text, t.text);
    // Starts non-zero so that a malformed text passes only if the conversion itself clears all
    // four octets.
    uint8_t address[4] = {1, 2, 3, 4};
    ConvertIpAddressText(text, address, 1);
    CHECK(memcmp(address, t.address, 4) == 0);
  }
  char text[32];
  uint8_t address[4] = {10, 20, 30, 40};
  // The last argument picks the direction: 1 reads the text into octets, 0 writes the octets as
  // text.
  ConvertIpAddressText(text, address, 0);
  CHECK(std::string(text) == "10.20.30.40");
}

TEST_CASE("The connection test reaches a listening printer and not a closed port", "[output][tcpip]") {
  PrinterPortRecord saved = gPrinterPorts[PORT_TCPIP];
  TcpPeer peer;
  REQUIRE(peer.port);
  peer.Start();
  CHECK(TestTcpIpPort("127.0.0.1", 1, peer.port, 2) == 1);
  CHECK((gPrinterPorts[PORT_TCPIP].flags & PORTREC_TCPIP_ADDRESS) != 0);
  CHECK(gPrinterPorts[PORT_TCPIP].socket == -1);
  // This peer has no byte limit, so it reports done only once its read ends, which shows that the
  // connection test closed its socket.
  CHECK(peer.WaitDone(3000));
  DWORD start = GetTickCount();
  CHECK(TestTcpIpPort("127.0.0.1", 1, TcpPeer::ClosedPort(), 2) == 0);
  CHECK(GetTickCount() - start < 2000);
  // The successful test above set this flag, so the failed one has to clear it.
  CHECK((gPrinterPorts[PORT_TCPIP].flags & PORTREC_TCPIP_ADDRESS) == 0);
  gPrinterPorts[PORT_TCPIP] = saved;
}

TEST_CASE("An output job's stream reaches the printer whole, also at the pace of a slow printer", "[output][tcpip]") {
  struct {
    const char* name;
    int receiveBuffer, readBytes, delayMs;
    // The slow case takes at least 118 reads of 1024 bytes for its 120000, so over a second of
    // pauses, well inside the 10 seconds waited below.
    size_t length;
  } cases[] = {
      {"a printer that reads at once", 0, 65536, 0, 3 << 20},
      {"a printer taking 1 KB per 10 ms through a small buffer", 1024, 1024, 10, 120000},
  };
  for (const auto& c : cases) {
    INFO(c.name);
    TcpPeer peer(0, 5, c.receiveBuffer);
    REQUIRE(peer.port);
    // Set before Start, because the peer's thread sizes its buffer from readBytes as it begins.
    peer.readBytes = c.readBytes, peer.readDelayMs = c.delayMs;
    peer.Start();
    TcpOutput output(peer.port);
    MessageBoxRecorder boxes;
    REQUIRE(output.Open() == 0);
    CHECK((gPrinterPorts[PORT_TCPIP].flags & PORTREC_CONNECTED) != 0);
    Bytes stream = Pattern(c.length);
    CHECK(output.Write(stream) == 0);
    // The peer sees the end of the stream only when the port closes, so this must precede
    // WaitDone. The recorded bytes are read after that, when the thread no longer appends to them.
    CloseOutputPort(0);
    CHECK(gPrinterPorts[PORT_TCPIP].socket == -1);
    REQUIRE(peer.WaitDone(10000));
    REQUIRE(peer.connections.size() == 1);
    CHECK(peer.connections[0].size() == stream.size());
    CHECK(peer.connections[0] == stream);
    CHECK(boxes.boxes.empty());
  }
}

TEST_CASE("A printer that closes the connection fails the print within seconds", "[output][tcpip]") {
  TcpPeer peer;
  REQUIRE(peer.port);
  // Checked after each read of up to 65536 bytes, so the peer closes somewhere from 100000 to
  // 165535 bytes.
  peer.closeAfter = 100000;
  peer.Start();
  TcpOutput output(peer.port);
  MessageBoxRecorder boxes;
  LineRecorder lines;
  REQUIRE(output.Open() == 0);
  DWORD start = GetTickCount();
  // 32 MB is far more than the peer takes before it closes, so the writer meets the broken
  // connection in the middle of the job.
  CHECK(output.Write(Pattern(32 << 20)) == 1);
  CHECK(GetTickCount() - start < 8000);
  CHECK(boxes.Saw(IDS_WRITE_ERROR));
  CloseOutputPort(1);
  CHECK(GetTickCount() - start < 10000);
}

TEST_CASE("A refused TCP/IP printer fails the job open with its message", "[output][tcpip]") {
  TcpOutput output(TcpPeer::ClosedPort());
  MessageBoxRecorder boxes;
  DWORD start = GetTickCount();
  CHECK(output.Open() == 1);
  CHECK(GetTickCount() - start < 3000);
  CHECK(boxes.Saw(IDS_TCPIP_PORT_INVALID));
  CHECK(gOutputHandle == 0);
  CHECK((gPrinterPorts[PORT_TCPIP].flags & PORTREC_CONNECTED) == 0);
  CHECK(gPrinterPorts[PORT_TCPIP].socket == -1);
}

TEST_CASE("A connect the printer never answers ends at the bound, or at once on a stop", "[output][tcpip]") {
  // A listener whose accept queue is full drops further connection requests.
  TcpPeer peer(0, 0);
  REQUIRE(peer.port);
  std::vector<SOCKET> queued;
  // The peer is never started, so nothing accepts these connections and they keep the queue full.
  // They are non-blocking so that connect returns at once here.
  for (int i = 0; i < 3; ++i) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ULONG on = 1;
    ioctlsocket(s, FIONBIO, &on);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)peer.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(s, (sockaddr*)&address, sizeof address);
    queued.push_back(s);
  }
  Sleep(200);
  for (bool stop : {false, true}) {
    INFO((stop ? "stopped" : "bounded"));
    TcpOutput output(peer.port);
    // With a bound of 60 seconds, an end within 1.5 seconds can only come from the stop; the other
    // pass sets no stop and must run into its 800 ms.
    gTcpIpConnectTimeoutMs = stop ? 60000 : 800;
    HANDLE stopper = stop ? CreateThread(nullptr, 0, StopAfter300Ms, nullptr, 0, nullptr) : nullptr;
    DWORD start = GetTickCount();
    HANDLE handle = OpenTcpIpPort(0);
    DWORD took = GetTickCount() - start;
    CHECK(handle == 0);
    // The lower limits sit 50 ms under the 300 and 800 ms expected, to allow for the coarse tick
    // count.
    CHECK(took >= (stop ? 250u : 750u));
    CHECK(took < (stop ? 1500u : 2500u));
    if (stopper) {
      // The thread must be finished before output is destroyed, or it could set gStopRequested
      // after the destructor cleared it.
      WaitForSingleObject(stopper, 5000);
      CloseHandle(stopper);
    }
  }
  for (SOCKET s : queued) closesocket(s);
}

TEST_CASE("Without its own port the printer is reached at port 9100", "[output][tcpip]") {
  TcpPeer peer(9100);
  // Another program may hold the fixed port, which says nothing about the code under test, so the
  // case warns and ends without failing.
  if (!peer.port) {
    WARN("port 9100 is taken on this machine: not tested");
    return;
  }
  peer.Start();
  // It really listens, so a connection to the wrong port would succeed and be recorded here.
  TcpPeer other; // what IPPort1 names is not used
  REQUIRE(other.port);
  other.Start();
  TcpOutput output(other.port, 0);
  REQUIRE(output.Open() == 0);
  CHECK(output.Write(Pattern(1000)) == 0);
  CloseOutputPort(0);
  REQUIRE(peer.WaitDone(5000));
  REQUIRE(peer.connections.size() == 1);
  CHECK(peer.connections[0] == Pattern(1000));
  CHECK(other.connections.empty());
}
