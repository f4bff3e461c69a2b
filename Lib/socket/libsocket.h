// libsocket: the control's thin layer over TCP/IP sockets.
//
// Free functions that resolve an IPv4 address (falling back to the services file for service
// names), open a connected client socket by host and service or by address and port, move
// whole buffers with a time-out, and write every line through one prefix. Around them the
// reachability ping (ICMP echo over IPv4 and IPv6) and its small address and packet routines.
//
// Every call blocks on its caller's thread, keeps no state of its own between calls and
// reports failures as negative results plus a log line; nothing throws. Sockets handed out
// belong to the caller, who closes them with libsocket_closesocket. Every send is made with
// MSG_NOSIGNAL, so a peer that has gone never raises SIGPIPE.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdarg>

// Modes of the by-address client socket.
inline constexpr int SOCKET_MODE_UDP = 1;  // datagram socket, not connected
inline constexpr int SOCKET_MODE_TCP = 2;  // stream socket, connected

// One line "[LIBSOCKET] <message>" through liblog with `uFlags`; nothing when the flags hold no
// level. The message is cut to fit 512 bytes with its prefix.
void libsocket_log(unsigned int uFlags, const char* lpFormat, ...)
    __attribute__((format(printf, 2, 3)));

// One line of the services file: words cut to their fields, port in network byte order.
struct LibSocketServEnt {
  char szName[32];
  char szAlias[32];
  char szProto[16];
  unsigned short usPort;  // network byte order
};

// Fills *psAddr for host (any-address when null) and the service name looked up in the
// system's services database, then in the services file. 0, or -1 after an ERROR line.
int libsocket_getsockaddr_in(sockaddr_in* psAddr, const char* lpHost, const char* lpService,
                             const char* lpProtocol);

// Looks `lpService` up in $SystemRoot/system32/drivers/etc/services, or /etc/services when
// SystemRoot is not set. The first line whose name matches gives the entry, whatever its
// protocol. Returns psEntry filled, or nullptr when there is no such line or no file.
LibSocketServEnt* libsocket_getservbyname_file(const char* lpService, const char* lpProtocol,
                                               LibSocketServEnt* psEntry);

// Client sockets: a connected stream socket, an unconnected datagram socket ("udp"/"UDP",
// SOCKET_MODE_UDP), or -1 after a log line. The by-address forms take a dotted IPv4 address
// or a numeric IPv6 address. A connect waits at most the connect time-out below.
int libsocket_clientsocket(const char* lpHost, const char* lpService, const char* lpProtocol);
int libsocket_clientsocket(const char* lpAddress, int nPort, int nMode);
int libsocket_clientsocket(const char* lpAddress, int nPort);

// How long a connect may take before it counts as failed, in ms (21000 by default: three
// tries of the SYN, as desktop systems give up, rather than Linux's two minutes). Values of 0
// or less restore the default. Process-wide; set it before connecting.
void libsocket_set_connect_timeout(int nMilliseconds);
int libsocket_get_connect_timeout();

// 1 when closed, -1 when the socket was not open.
int libsocket_closesocket(int sock);

// Whole-buffer transfers with a time-out in seconds (0 or less: 60), pieces of 4096 bytes.
// len: done; 0: the connection is gone (also when part of the buffer was moved); -2: the
// time-out passed; -1: any other failure, including a negative length or a null buffer.
int libsocket_nvread(int sock, char* buf, int len, int timeoutSec);
int libsocket_nvwrite(int sock, const char* buf, int len, int timeoutSec);

// ---- Reachability ping and its routines ----

// Sends `count` ICMP echo requests of `dataSize` data bytes to `dest` (name or numeric address,
// IPv4 or IPv6), each waiting `timeoutMs` for its own echo reply. Uses a raw ICMP socket when
// the process may open one, else the unprivileged ICMP datagram socket where the system allows
// it. The family of the first destination resolved is kept for the process and is the family
// asked for in every later resolution (after an IPv4 ping, a host with only IPv6 addresses is
// a bad destination name). Outputs may be null; shortest time starts at 268435455; the average
// is the total of the reply times over the requests sent so far. Progress lines at TRACE.
// 1 every request answered (also count <= 0), 0 some timed out, -1 failure after a log line.
int libsocket_ping(const char* dest, int dataSize, int count, int timeoutMs, int ttl, int* sent,
                   int* received, int* minMs, int* maxMs, int* avgMs, int* lastTtl, bool progress);

// getaddrinfo with these hints (passive when lpHost is null). The list belongs to the caller,
// released with freeaddrinfo; nullptr after an INFO line.
addrinfo* libsocket_resolve_address(const char* lpHost, const char* lpPort, int nFamily,
                                    int nSocketType, int nProtocol);

// Numeric host text of an address into lpBuffer (cut to nBufferSize). 0, or the resolver's
// error code after an ERROR line.
int libsocket_print_address(const sockaddr* psAddr, socklen_t nAddrLength, char* lpBuffer,
                            int nBufferSize);

// Unicast TTL (IPv4) or hop limit (IPv6) of the socket. 0, or -1 after an ERROR line.
int libsocket_set_ttl(int sock, int nTtl);

// One posted receive-from, in place of an overlapped structure and its event object. Posting
// tries the receive at once without waiting: either it completed (bPending false, nReceived
// bytes in the buffer, the source in the caller's area and its length stored), or it is
// pending (bPending true): the socket becomes readable when a datagram arrives (poll it as
// the event is waited for), and posting again then completes it.
struct LibSocketOverlapped {
  bool bPending = false;
  int nReceived = 0;
};

// Starts a receive-from (no flags besides not waiting) into lpBuffer (nLength bytes), the
// source address into psFrom (*pnFromLength bytes in, its length out). 0 when it completed at
// once or is pending (see LibSocketOverlapped), or -1 after an ERROR line.
int libsocket_post_recvfrom(int sock, char* lpBuffer, int nLength, sockaddr* psFrom,
                            socklen_t* pnFromLength, LibSocketOverlapped* psOverlapped);

// Echo request layout: type, code, checksum, identifier (low 16 bits of the process id, low
// byte first), sequence, then n data bytes (0x45 for IPv4, 0x23 for IPv6). The buffer holds at
// least 8 + nDataSize bytes.
inline constexpr int LIBSOCKET_ICMP_HEADER_SIZE = 8;
void libsocket_init_icmp_header(unsigned char* lpMessage, int nDataSize);
int libsocket_init_icmp6_header(unsigned char* lpMessage, int nDataSize);  // returns 8
// Stamps the sequence field with the low 16 bits of the millisecond tick, low byte first, once
// the ping keeps a family (IPv4 or IPv6); before any destination was resolved it leaves it.
void libsocket_set_icmp_sequence(unsigned char* lpMessage);
// Sets the checksum field for the family of the destination.
void libsocket_compute_icmp_checksum(int sock, unsigned char* lpMessage, int nLength,
                                     const sockaddr* psDest);
// Checksum over the IPv6 pseudo-header (source: the local address that routes to psDest) and
// the message; 0xFFFF after an ERROR line when the source cannot be found.
unsigned short libsocket_compute_icmp6_pseudo_header_checksum(int sock,
                                                              const unsigned char* lpMessage,
                                                              int nLength,
                                                              const sockaddr_in6* psDest);
// The Internet checksum (RFC 1071) of the bytes, to be stored in memory order.
unsigned short libsocket_checksum(const void* pData, int nLength);

// Decides whether received bytes are the echo reply to one request. `withIpHeader`: the bytes
// start with an IPv4 header (raw IPv4 sockets). `pIdSeq` are the identifier and sequence bytes
// as sent (offsets 4 to 7); with checkId false only the sequence is compared (the datagram
// socket puts its own identifier in). Never reads outside [lpData, lpData + nLength).
// 1: the reply, *pnTtl := the IPv4 header's TTL when there is one (else untouched);
// 0: some other ICMP message; -1: too short or malformed.
int libsocket_parse_icmp_reply(const unsigned char* lpData, int nLength, int nFamily,
                               bool withIpHeader, const unsigned char* pIdSeq, bool checkId,
                               int* pnTtl);
