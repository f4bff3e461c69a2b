// ICMP echo requests: building, stamping and summing them, and recognising their replies.
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "clock.h"
#include "libsocket.h"
#include "libsocket_internal.h"

namespace {

// These are the echo request and reply type codes fixed by ICMPv4 and ICMPv6; the parser matches
// the reply codes against byte 0.
constexpr unsigned char kEchoRequest4 = 8, kEchoReply4 = 0;
constexpr unsigned char kEchoRequest6 = 128, kEchoReply6 = 129;

// Writes the 8-byte header and then fills the data. Code, checksum and sequence start at zero and
// are set later by the stamping and checksum calls. Example: pid 0x1234 gives identifier bytes
// 0x34 0x12. A dataSize of 0 or less writes the header only.
void InitEcho(unsigned char* message, int dataSize, unsigned char type, unsigned char fill) {
  const unsigned pid = static_cast<unsigned>(getpid());
  message[0] = type;
  message[1] = 0;
  message[2] = message[3] = 0;
  message[4] = static_cast<unsigned char>(pid & 0xFF);  // low byte first
  message[5] = static_cast<unsigned char>((pid >> 8) & 0xFF);
  message[6] = message[7] = 0;
  if (dataSize > 0) memset(message + 8, fill, static_cast<size_t>(dataSize));
}

// Sums 16-bit words in memory order; an odd last byte counts as a word padded with zero.
std::uint32_t AddWords(std::uint32_t sum, const unsigned char* data, size_t length) {
  // memcpy reads each word without an aligned load. Words are summed in host order, and the folded
  // result is stored back the same way, which keeps the one's-complement sum correct on either
  // byte order.
  for (size_t i = 0; i + 1 < length; i += 2) {
    std::uint16_t word;
    memcpy(&word, data + i, 2);
    sum += word;
  }
  // Example: length 9 sums the words at 0, 2, 4 and 6, then byte 8 paired with a zero byte.
  if (length % 2 != 0) {
    unsigned char last[2] = {data[length - 1], 0};
    std::uint16_t word;
    memcpy(&word, last, 2);
    sum += word;
  }
  return sum;
}

// Two folds are needed because the first can carry again. Example: 0x10001 folds to 0x1 + 0x1 =
// 0x2, and the complement gives 0xFFFD.
std::uint16_t Fold(std::uint32_t sum) {
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

}  // namespace

void libsocket_init_icmp_header(unsigned char* lpMessage, int nDataSize) {
  InitEcho(lpMessage, nDataSize, kEchoRequest4, 0x45);
}

int libsocket_init_icmp6_header(unsigned char* lpMessage, int nDataSize) {
  InitEcho(lpMessage, nDataSize, kEchoRequest6, 0x23);
  return LIBSOCKET_ICMP_HEADER_SIZE;
}

void libsocket_set_icmp_sequence(unsigned char* lpMessage) {
  // A request belongs to the family the ping keeps; before one is kept there is none to stamp.
  const int family = libsocket_internal::PingFamily();
  if (family != AF_INET && family != AF_INET6) return;
  // Example: tick 0x12345 stamps bytes 0x45 and 0x23. The parser compares these bytes as sent, so
  // only the copy the caller keeps has to match them.
  const std::uint64_t tick = platform::TickMs();
  lpMessage[6] = static_cast<unsigned char>(tick & 0xFF);
  lpMessage[7] = static_cast<unsigned char>((tick >> 8) & 0xFF);
}

unsigned short libsocket_checksum(const void* pData, int nLength) {
  // Null or empty input sums to nothing, which folds to 0xFFFF.
  if (pData == nullptr || nLength <= 0) return Fold(0);
  return Fold(AddWords(0, static_cast<const unsigned char*>(pData), static_cast<size_t>(nLength)));
}

unsigned short libsocket_compute_icmp6_pseudo_header_checksum(int /*sock*/,
                                                              const unsigned char* lpMessage,
                                                              int nLength,
                                                              const sockaddr_in6* psDest) {
  // The source is the address the kernel would send from: connect a datagram socket to the
  // destination and ask which local address it chose.
  sockaddr_in6 source{};
  // Connecting a datagram socket sends no packet; it only makes the kernel choose a route and the
  // source address for it.
  int probe = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  bool found = false;
  int error = 0;
  if (probe >= 0) {
    sockaddr_in6 target = *psDest;
    target.sin6_port = htons(9);  // any port; only the route matters
    socklen_t length = sizeof source;
    found = connect(probe, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
            getsockname(probe, reinterpret_cast<sockaddr*>(&source), &length) == 0;
    // errno is saved before close, which could overwrite it.
    if (!found) error = errno;
    close(probe);
  } else {
    error = errno;
  }
  if (!found) {
    libsocket_log(libsocket_flags(LOG_ERROR), "%s:: WSAIoctl failed : error code = %d",
                  "libsocket_compute_icmp6_pseudo_header_checksum", error);
    // 0xFFFF is still the value the caller stores in the checksum field.
    return 0xFFFF;
  }
  // The pseudo-header is laid out as source (16 bytes), destination (16), a 32-bit big-endian
  // length and three zero bytes, then next header 58. Example: nLength 40 makes bytes 32 to 35
  // read 0, 0, 0, 0x28.
  unsigned char pseudo[40] = {};
  memcpy(pseudo, &source.sin6_addr, 16);
  memcpy(pseudo + 16, &psDest->sin6_addr, 16);
  const std::uint32_t length = static_cast<std::uint32_t>(nLength > 0 ? nLength : 0);
  pseudo[32] = static_cast<unsigned char>(length >> 24);
  pseudo[33] = static_cast<unsigned char>(length >> 16);
  pseudo[34] = static_cast<unsigned char>(length >> 8);
  pseudo[35] = static_cast<unsigned char>(length);
  pseudo[39] = IPPROTO_ICMPV6;
  std::uint32_t sum = AddWords(0, pseudo, sizeof pseudo);
  // The pseudo-header is 40 bytes, an even count, so the message's words continue on the same word
  // boundaries.
  if (lpMessage != nullptr && length > 0) sum = AddWords(sum, lpMessage, length);
  return Fold(sum);
}

void libsocket_compute_icmp_checksum(int sock, unsigned char* lpMessage, int nLength,
                                     const sockaddr* psDest) {
  // The field is zeroed so its old value is not summed. The sum covers the sequence, so stamp the
  // sequence before this call, or the checksum no longer matches.
  lpMessage[2] = lpMessage[3] = 0;
  std::uint16_t sum = 0;
  if (psDest->sa_family == AF_INET) {
    sum = libsocket_checksum(lpMessage, nLength);
  } else if (psDest->sa_family == AF_INET6) {
    sum = libsocket_compute_icmp6_pseudo_header_checksum(
        sock, lpMessage, nLength, reinterpret_cast<const sockaddr_in6*>(psDest));
  } else {
    // For any other family the checksum field is left at zero.
    return;
  }
  memcpy(lpMessage + 2, &sum, 2);
}

int libsocket_parse_icmp_reply(const unsigned char* lpData, int nLength, int nFamily,
                               bool withIpHeader, const unsigned char* pIdSeq, bool checkId,
                               int* pnTtl) {
  if (lpData == nullptr || nLength < 0 || pIdSeq == nullptr) return -1;
  size_t length = static_cast<size_t>(nLength);
  size_t offset = 0;
  int ttl = -1;
  // Raw IPv4 sockets deliver the IP header first. Its length is the low nibble in 4-byte words
  // (0x45 gives 20 bytes), TTL is byte 8 and protocol is byte 9.
  if (nFamily == AF_INET && withIpHeader) {
    if (length < 20) return -1;
    if ((lpData[0] >> 4) != 4) return -1;
    const size_t headerLength = static_cast<size_t>(lpData[0] & 0x0F) * 4;
    if (headerLength < 20 || headerLength > length) return -1;
    // A well-formed packet of another protocol is "not ours" (0), not malformed.
    if (lpData[9] != IPPROTO_ICMP) return 0;
    ttl = lpData[8];
    offset = headerLength;
  } else if (nFamily != AF_INET && nFamily != AF_INET6) {
    return -1;
  }
  if (length - offset < LIBSOCKET_ICMP_HEADER_SIZE) return -1;

  const unsigned char* icmp = lpData + offset;
  const size_t icmpLength = length - offset;
  const unsigned char replyType = nFamily == AF_INET ? kEchoReply4 : kEchoReply6;
  if (icmp[0] != replyType || icmp[1] != 0) return 0;
  // ICMPv4 carries no pseudo-header, so a raw socket's copy can be checked here; the kernel
  // checks ICMPv6 and the datagram socket's replies before they reach us.
  if (nFamily == AF_INET && withIpHeader &&
      libsocket_checksum(icmp, static_cast<int>(icmpLength)) != 0) {
    return 0;
  }
  // Identifier bytes 4 and 5 are compared with pIdSeq[0..1], and sequence bytes 6 and 7 with
  // pIdSeq[2..3].
  if (checkId && memcmp(icmp + 4, pIdSeq, 2) != 0) return 0;
  if (memcmp(icmp + 6, pIdSeq + 2, 2) != 0) return 0;
  // Only a raw IPv4 reply has a TTL to report; in every other case *pnTtl keeps its value.
  if (ttl >= 0 && pnTtl != nullptr) *pnTtl = ttl;
  return 1;
}
