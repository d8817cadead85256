// Test support for the TCP/IP printer port: a printer stand-in listening on
// 127.0.0.1 at a port the system picks, run by a thread of its own that
// accepts every connection and records what each one brings. It can read
// slowly, stop reading while told to, or close after so many bytes. Every
// wait in it is bounded and the thread ends with the object.
#pragma once
#include <winsock.h>
#include <windows.h>

#include <cstdint>
#include <vector>

struct TcpPeer {
  SOCKET listener = INVALID_SOCKET;
  int port = 0;                  // the port it listens on, 0 when it could not
  int receiveBuffer = 0;         // SO_RCVBUF of its connections, 0 the default
  int readBytes = 65536;         // at most this many bytes per read
  int readDelayMs = 0;           // pause after every read
  size_t closeAfter = 0;         // close a connection once it brought this many bytes, 0 never
  volatile LONG paused = 0;      // while set, nothing is read
  bool (*resumeWhen)() = nullptr; // while paused, reading starts again once this is true
  std::vector<std::vector<uint8_t>> connections; // what each accepted connection brought
  volatile LONG done = 0;        // a connection has been closed by the port
  HANDLE thread = nullptr;
  volatile LONG stop = 0;

  // Listens on port (0: any free one) with the given backlog; port stays 0
  // when the address is taken.
  explicit TcpPeer(int wantedPort = 0, int backlog = 5, int receiveBufferBytes = 0) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    receiveBuffer = receiveBufferBytes;
    listener = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, (const char*)&receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)wantedPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(listener, (sockaddr*)&address, sizeof address) == 0 && listen(listener, backlog) == 0 &&
        getsockname(listener, (sockaddr*)&address, &size) == 0)
      port = ntohs(address.sin_port);
  }
  void Start() { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
  ~TcpPeer() {
    InterlockedExchange(&stop, 1);
    if (thread) {
      WaitForSingleObject(thread, 10000);
      CloseHandle(thread);
    }
    closesocket(listener);
    WSACleanup();
  }
  // Waits up to ms for the port to close a connection.
  bool WaitDone(DWORD ms) {
    for (DWORD waited = 0; waited < ms && !done; waited += 10) Sleep(10);
    return done != 0;
  }
  // A port nobody listens on: bound once, then closed.
  static int ClosedPort() {
    TcpPeer peer;
    int free = peer.port;
    closesocket(peer.listener);
    peer.listener = INVALID_SOCKET;
    return free;
  }

 private:
  static bool Readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval limit = {0, ms * 1000};
    return select(0, &set, nullptr, nullptr, &limit) == 1;
  }
  static DWORD WINAPI Run(void* parameter) {
    TcpPeer* peer = (TcpPeer*)parameter;
    std::vector<uint8_t> buffer((size_t)peer->readBytes);
    while (!peer->stop) {
      if (!Readable(peer->listener, 50)) continue;
      SOCKET s = accept(peer->listener, nullptr, nullptr);
      if (s == INVALID_SOCKET) continue;
      peer->connections.emplace_back();
      std::vector<uint8_t>& got = peer->connections.back();
      while (!peer->stop) {
        if (peer->paused && peer->resumeWhen && peer->resumeWhen()) InterlockedExchange(&peer->paused, 0);
        if (peer->paused) {
          Sleep(5);
          continue;
        }
        if (!Readable(s, 50)) continue;
        int n = recv(s, (char*)buffer.data(), peer->readBytes, 0);
        if (n <= 0) break;
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        if (peer->closeAfter && got.size() >= peer->closeAfter) break;
        if (peer->readDelayMs) Sleep((DWORD)peer->readDelayMs);
      }
      closesocket(s);
      InterlockedExchange(&peer->done, 1);
    }
    return 0;
  }
};
