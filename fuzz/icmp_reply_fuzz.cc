// Fuzzes the recogniser of ICMP echo replies, which reads whatever a raw ICMP socket receives
// from the network. Input: one byte of mode (bit 0 IPv6, bit 1 IPv4 header in front, bit 2
// compare the identifier), four bytes of identifier and sequence, then the received packet.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "libsocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 70000) return 0;
  const uint8_t mode = data[0];
  const int family = (mode & 1) ? AF_INET6 : AF_INET;
  const bool withIpHeader = (mode & 2) != 0;
  const bool checkId = (mode & 4) != 0;
  unsigned char idSeq[4];
  memcpy(idSeq, data + 1, 4);
  // A buffer of exactly the packet's size, so any read past it is caught.
  const size_t length = size - 5;
  std::unique_ptr<unsigned char[]> packet(new unsigned char[length > 0 ? length : 1]);
  if (length > 0) memcpy(packet.get(), data + 5, length);
  int ttl = -1;
  int result = libsocket_parse_icmp_reply(packet.get(), static_cast<int>(length), family,
                                          withIpHeader, idSeq, checkId, &ttl);
  // A recognised IPv4 reply behind its header always yields the header's TTL byte.
  if (result == 1 && family == AF_INET && withIpHeader && (ttl < 0 || ttl > 255)) __builtin_trap();
  if (result < -1 || result > 1) __builtin_trap();
  return 0;
}
