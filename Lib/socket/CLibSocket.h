// CLibSocket: one client connection of the RPC library.
//
// It remembers where it points (host, port or service, protocol) so that it can report in
// status lines, close and reconnect. The object owns its socket and closes it on Close and on
// destruction. One object belongs to one thread at a time; nothing is locked.
#pragma once

#include "libsocket.h"

class CLibSocket {
 public:
  CLibSocket();
  ~CLibSocket();
  CLibSocket(const CLibSocket&) = delete;
  CLibSocket& operator=(const CLibSocket&) = delete;

  // Connects to a numeric host (IPv4 dotted or IPv6) and port, after an ICMP ping test when
  // asked. 1 connected, -1 failed (the object stays Idle with host and port remembered, so a
  // later Reconnect may still succeed). A host over 31 characters is refused.
  int CreateClientSocket(const char* lpHost, unsigned short usPort, int nMode, bool bPingTest,
                         int nEchoCount, int nEchoTimeoutMs);
  int CreateTcpClientSocket(const char* lpHost, unsigned short usPort, bool bPingTest,
                            int nEchoCount, int nEchoTimeoutMs);
  void Close();
  // A new socket (> 0) to the remembered place, or -1.
  int Reconnect();
  // Waits for the socket to become readable (1) or to carry out-of-band data (3); -2 when the
  // time passed, -1 when Idle or the wait failed.
  int Select(int nSeconds, int nMicroseconds);
  int Read(char* lpBuffer, int nLength, int nTimeoutSec);
  // Reads what has arrived, at most nLength bytes, in one system call: for an owner that
  // buffers what it receives. With nWaitMs > 0 it waits that long for the first byte (the
  // socket's receive time-out, which the system rounds up to its clock tick); with 0 it takes
  // only what is there. The count read (> 0); as Read: 0 the connection is gone, -2 nothing
  // in time, -1 any other failure or Idle.
  int ReadSome(char* lpBuffer, int nLength, int nWaitMs);
  int Write(const char* lpData, int nLength, int nTimeoutSec);
  // "%s : host-ip|hostname=%s, port=%d|service=%s, protocol=%s[, error code=%d]" while the
  // client flag is set; nothing otherwise.
  void LogStatus(const char* lpMessage, int nErrorCode, unsigned int uFlags);

  // Read-only views for the owner and tests.
  int GetSocket() const { return m_nClientSocket; }
  bool IsClient() const { return m_bClient != 0; }

 private:
  int m_bClient;
  char m_szHost[32];
  char m_szService[32];
  char m_szProtocol[16];
  unsigned short m_usPort;
  int m_bDatagram;
  int m_bAddress;
  int m_nClientSocket;  // 0 when none, -1 after a failed connect
  // The time-outs last set on the socket (receive in milliseconds, send in seconds), valid
  // while no other socket has taken its place (a new socket may reuse the number of a closed
  // one, hence a generation).
  void ForgetTimeoutsOfOtherSockets();
  unsigned m_nSocketGeneration = 0;
  unsigned m_nTimeoutGeneration = 0;
  int m_nReadTimeoutMs = 0;
  int m_nWriteTimeoutSet = 0;
};
