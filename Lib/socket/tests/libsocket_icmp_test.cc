// Echo requests byte for byte, the Internet checksum, and recognising replies among other ICMP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "libsocket.h"

namespace {

// Allocates 8 header bytes plus dataSize data bytes, all set to 0xEE, so any byte
// libsocket_init_icmp_header leaves untouched would still read 0xEE.
std::vector<unsigned char> Request4(int dataSize) {
  std::vector<unsigned char> message(static_cast<size_t>(dataSize) + 8, 0xEE);
  libsocket_init_icmp_header(message.data(), dataSize);
  return message;
}

// For 32 data bytes the message is 40 bytes: type 8, code 0, checksum and sequence left zero, and
// the data bytes filled with 0x45.
TEST(LibSocketIcmp, EchoRequestForIPv4) {
  std::vector<unsigned char> m = Request4(32);
  ASSERT_EQ(m.size(), 40u);
  const unsigned pid = static_cast<unsigned>(getpid());
  EXPECT_EQ(m[0], 8);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(m[3], 0);
  // The identifier is the low 16 bits of the process id, stored low byte first. For example, pid
  // 0x1A2B gives bytes 2B then 1A.
  EXPECT_EQ(m[4], pid & 0xFF);
  EXPECT_EQ(m[5], (pid >> 8) & 0xFF);
  EXPECT_EQ(m[6], 0);
  EXPECT_EQ(m[7], 0);
  for (size_t i = 8; i < m.size(); ++i) EXPECT_EQ(m[i], 0x45) << i;

  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  // The sequence is stamped before the checksum is computed, so the checksum covers the finished
  // message. In the reverse order the stored checksum would no longer match the bytes.
  libsocket_set_icmp_sequence(m.data());
  libsocket_compute_icmp_checksum(-1, m.data(), static_cast<int>(m.size()),
                                  reinterpret_cast<sockaddr*>(&dest));
  // After the checksum is stored, summing the whole message, checksum field included, gives 0.
  // This is the check a receiver makes.
  EXPECT_NE(m[2] | m[3], 0);
  EXPECT_EQ(libsocket_checksum(m.data(), static_cast<int>(m.size())), 0)
      << "the whole message sums to zero";
}

// The IPv6 initialiser returns the header length, 8. It writes type 128 and fills the data with
// 0x23. It sets no checksum, because for IPv6 the checksum depends on the addresses.
TEST(LibSocketIcmp, EchoRequestForIPv6) {
  std::vector<unsigned char> m(8 + 5, 0xEE);
  EXPECT_EQ(libsocket_init_icmp6_header(m.data(), 5), 8);
  EXPECT_EQ(m[0], 128);
  EXPECT_EQ(m[1], 0);
  for (size_t i = 8; i < m.size(); ++i) EXPECT_EQ(m[i], 0x23) << i;
}

TEST(LibSocketIcmp, ChecksumFollowsRfc1071) {
  // The worked example of RFC 1071: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2 (in network order),
  // so the checksum is its complement 220d.
  const unsigned char bytes[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  unsigned short sum = libsocket_checksum(bytes, sizeof bytes);
  unsigned char stored[2];
  // The checksum is copied out as it lies in memory, so the two bytes are checked in network order
  // on any host: 22 then 0d.
  memcpy(stored, &sum, 2);
  EXPECT_EQ(stored[0], 0x22);
  EXPECT_EQ(stored[1], 0x0d);
  // An odd byte counts as the high byte of a word padded with zero: 01 00 ff gives
  // 0100 + ff00 = 1 0000, folded 0001, complement fffe.
  const unsigned char odd[] = {0x01, 0x00, 0xff};
  // Three bytes, so the last byte 0xff is summed as the word ff00.
  sum = libsocket_checksum(odd, sizeof odd);
  memcpy(stored, &sum, 2);
  EXPECT_EQ(stored[0], 0xFF);
  EXPECT_EQ(stored[1], 0xFE);
}

TEST(LibSocketIcmp, Ipv6ChecksumCoversThePseudoHeader) {
  // A zero-filled message of 15 bytes, so the IPv6 sum also takes the padding path for an odd
  // length.
  std::vector<unsigned char> m(8 + 7);
  libsocket_init_icmp6_header(m.data(), 7);
  libsocket_set_icmp_sequence(m.data());
  sockaddr_in6 dest{};
  dest.sin6_family = AF_INET6;
  dest.sin6_addr = in6addr_loopback;
  libsocket_compute_icmp_checksum(-1, m.data(), static_cast<int>(m.size()),
                                  reinterpret_cast<sockaddr*>(&dest));
  // Sum again by hand: ::1 to ::1, length, next header 58, the message padded to even.
  std::vector<unsigned char> all(40, 0);
  memcpy(all.data(), &in6addr_loopback, 16);
  memcpy(all.data() + 16, &in6addr_loopback, 16);
  // The upper-layer length 15 fits in the last byte of the four-byte length field at offsets 32 to
  // 35. The next-header value 58 goes in the final byte of the 40-byte pseudo header.
  all[35] = static_cast<unsigned char>(m.size());
  all[39] = 58;
  all.insert(all.end(), m.begin(), m.end());
  // The sum is 0 only if the library summed exactly these bytes, pseudo header included, when it
  // stored the checksum.
  EXPECT_EQ(libsocket_checksum(all.data(), static_cast<int>(all.size())), 0);
}

// A reply as a raw IPv4 socket receives it: IP header (20 + options), then the ICMP message.
std::vector<unsigned char> Reply4(const unsigned char idSeq[4], int ttl, int options = 0,
                                  unsigned char type = 0) {
  std::vector<unsigned char> packet(static_cast<size_t>(20 + options), 0);
  // Byte 0 holds version 4 in the high nibble and the header length in 32-bit words in the low
  // nibble. With 8 option bytes that is 28 / 4 = 7, giving 0x47. The other header fields stay
  // zero.
  packet[0] = static_cast<unsigned char>(0x40 | ((20 + options) / 4));
  packet[8] = static_cast<unsigned char>(ttl);
  // Protocol byte 1 marks ICMP; the not-ICMP case below replaces it.
  packet[9] = 1;
  // The ICMP part is an 8-byte header plus 16 data bytes, with type, code, identifier and sequence
  // filled in afterwards.
  std::vector<unsigned char> icmp(8 + 16, 0x45);
  icmp[0] = type;
  icmp[1] = 0;
  icmp[2] = icmp[3] = 0;
  memcpy(icmp.data() + 4, idSeq, 4);
  // The checksum is computed while its field is zero, then stored, so an unaltered reply verifies.
  unsigned short sum = libsocket_checksum(icmp.data(), static_cast<int>(icmp.size()));
  memcpy(icmp.data() + 2, &sum, 2);
  packet.insert(packet.end(), icmp.begin(), icmp.end());
  return packet;
}

TEST(LibSocketIcmp, RecognisesItsReplyAmongOtherMessages) {
  // The identifier and sequence as they lie in the message. otherId differs in the first
  // identifier byte and otherSeq in the first sequence byte.
  const unsigned char idSeq[4] = {0x34, 0x12, 0x78, 0x56};
  const unsigned char otherId[4] = {0x35, 0x12, 0x78, 0x56};
  const unsigned char otherSeq[4] = {0x34, 0x12, 0x79, 0x56};
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    int expected;
    int ttl;  // expected TTL when recognised
  };
  std::vector<Case> cases = {
      {"the reply", Reply4(idSeq, 57), 1, 57},
      {"the reply after IP options", Reply4(idSeq, 64, 8), 1, 64},
      {"our own request seen on loopback", Reply4(idSeq, 64, 0, 8), 0, 0},
      {"another program's reply", Reply4(otherId, 64), 0, 0},
      {"an earlier request's reply", Reply4(otherSeq, 64), 0, 0},
  };
  // Flipping one bit of the last data byte breaks the checksum. The result is 0, "not ours", not
  // -1, because the packet is still well formed.
  Case damaged{"a damaged reply", Reply4(idSeq, 64), 0, 0};
  damaged.bytes.back() ^= 1;
  cases.push_back(damaged);
  Case notIcmp{"not ICMP", Reply4(idSeq, 64), 0, 0};
  // Protocol 17 in place of 1 makes the packet well formed but not ICMP, so it is skipped with 0.
  notIcmp.bytes[9] = 17;
  cases.push_back(notIcmp);
  Case version6{"not IPv4", Reply4(idSeq, 64), -1, 0};
  // The high nibble 6 is not IPv4, so the packet is malformed for this family and gives -1.
  version6.bytes[0] = 0x65;
  cases.push_back(version6);
  Case shortHeader{"header length below 20", Reply4(idSeq, 64), -1, 0};
  // The low nibble 4 claims a 16-byte header, below the 20-byte minimum, so the result is -1.
  shortHeader.bytes[0] = 0x44;
  cases.push_back(shortHeader);
  Case longHeader{"header longer than the packet", Reply4(idSeq, 64), -1, 0};
  longHeader.bytes.resize(26);
  longHeader.bytes[0] = 0x47;  // 28 bytes of header in 26
  cases.push_back(longHeader);
  Case cut{"ICMP part under 8 bytes", Reply4(idSeq, 64), -1, 0};
  // Cutting to 27 bytes leaves 7 ICMP bytes after the 20-byte header, one short of an ICMP header.
  cut.bytes.resize(27);
  cases.push_back(cut);
  cases.push_back({"under an IP header", std::vector<unsigned char>(19, 0x45), -1, 0});
  cases.push_back({"nothing", {}, -1, 0});

  for (const Case& c : cases) {
    // Each case in a buffer of its own size, so reading past it is caught under ASan.
    std::vector<unsigned char> exact(c.bytes);
    // -7 is a value the parser never writes, so the TTL check below can show it is written only
    // for a recognised reply.
    int ttl = -7;
    // Results: 1 for our reply, 0 for a well-formed packet that is not ours, -1 for a malformed
    // one. true says an IP header comes first; the second true makes the identifier count in the
    // match.
    EXPECT_EQ(libsocket_parse_icmp_reply(exact.data(), static_cast<int>(exact.size()), AF_INET,
                                         true, idSeq, true, &ttl),
              c.expected)
        << c.what;
    EXPECT_EQ(ttl, c.expected == 1 ? c.ttl : -7) << c.what << " (TTL only from a recognised reply)";
  }
}

TEST(LibSocketIcmp, DatagramAndIPv6RepliesCarryNoIpHeader) {
  const unsigned char idSeq[4] = {0x01, 0x02, 0x03, 0x04};
  unsigned char v6[12] = {129, 0, 0xAB, 0xCD, 0x01, 0x02, 0x03, 0x04, 0x23, 0x23, 0x23, 0x23};
  int ttl = -7;
  // Type 129 with matching identifier and sequence is recognised. The TTL is left at -7, because
  // without an IP header the parser has no hop limit to report.
  EXPECT_EQ(libsocket_parse_icmp_reply(v6, sizeof v6, AF_INET6, false, idSeq, true, &ttl), 1);
  EXPECT_EQ(ttl, -7) << "the hop limit comes from elsewhere";
  // Type 128 is a request, not a reply, so it is well formed but not ours.
  v6[0] = 128;
  EXPECT_EQ(libsocket_parse_icmp_reply(v6, sizeof v6, AF_INET6, false, idSeq, true, &ttl), 0);
  v6[0] = 129;
  v6[4] = 0x99;  // the datagram socket's own identifier
  // With the identifier check on, a different identifier rejects the reply.
  EXPECT_EQ(libsocket_parse_icmp_reply(v6, sizeof v6, AF_INET6, false, idSeq, true, &ttl), 0);
  // With the identifier check off, the same packet matches on its sequence alone.
  EXPECT_EQ(libsocket_parse_icmp_reply(v6, sizeof v6, AF_INET6, false, idSeq, false, &ttl), 1);
  // Seven bytes are less than an ICMP header, so the result is -1 whatever the flags.
  EXPECT_EQ(libsocket_parse_icmp_reply(v6, 7, AF_INET6, false, idSeq, false, &ttl), -1);

  unsigned char v4[8] = {0, 0, 0, 0, 0x77, 0x77, 0x03, 0x04};
  // IPv4 type 0 read without an IP header. The identifier bytes 0x77 0x77 are ignored because the
  // identifier check is off.
  EXPECT_EQ(libsocket_parse_icmp_reply(v4, sizeof v4, AF_INET, false, idSeq, false, &ttl), 1);
  // A family that is neither IPv4 nor IPv6 is refused with -1, as is a negative length on the next
  // line.
  EXPECT_EQ(libsocket_parse_icmp_reply(v4, sizeof v4, AF_UNIX, false, idSeq, false, &ttl), -1);
  EXPECT_EQ(libsocket_parse_icmp_reply(v4, -1, AF_INET, false, idSeq, false, &ttl), -1);
}

}  // namespace
