// What the web board reads off the wire and writes back, as plain C++ over bytes: an HTTP/1.x
// request head (request line and header fields) and WebSocket frames (RFC 6455). Nothing here
// trusts the peer: every length is checked before it is used, a head is read only within the
// limit the caller gives, and a frame only up to the payload size the caller allows.
//
// The network thread (board_net.cc) owns the buffers; these functions only look at them and
// fill the caller's structures. The fuzz target board_wire_fuzz reads and writes both, and
// board_deflate_fuzz the compression a client may ask for (RFC 7692).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrik {

// A request head as read: names of header fields in lower case, values without the blanks
// around them, in the order sent.
struct HttpHead {
  std::string method;
  std::string target;  // as sent: "/state?token=…", or "http://host:8470/state?token=…"
  int minor = 1;       // HTTP/1.minor
  std::vector<std::pair<std::string, std::string>> fields;

  // The first value of field `name` (lower case); empty when absent.
  std::string_view Value(std::string_view name) const;
  bool Has(std::string_view name) const;
  std::size_t Count(std::string_view name) const;  // field lines of that name
  // The target from its path on: itself in origin form, and for an absolute-form target
  // (RFC 9112 3.2.2, as a client configured for a proxy sends it) what follows the authority,
  // "/" when nothing does.
  std::string_view Origin() const;
  std::string_view Path() const;   // the origin form before "?"
  std::string_view Query() const;  // target after "?", empty when none
};

// ReadRequestHead's answers. The errors are the HTTP status to answer with.
constexpr int kHeadOk = 0;
constexpr int kHeadMore = 1;          // no complete head yet, still within the limit
constexpr int kHeadBad = 400;         // not HTTP: a broken request line or field
constexpr int kHeadUriTooLong = 414;  // the request line alone passes the limit
constexpr int kHeadTooLarge = 431;    // the request line and fields pass the limit
constexpr int kHeadVersion = 505;     // HTTP, but not 1.0 or 1.1
constexpr std::size_t kHeadMaxFields = 64;

// Reads one head from the start of `in` (blank lines before it are skipped, as RFC 9112 asks),
// looking at no more than `limit` bytes. kHeadOk fills *head and sets *used to the bytes the
// head took (a body or the next request follows them); kHeadMore when the limit has not been
// reached and the head is not complete; otherwise the status of the refusal.
int ReadRequestHead(std::string_view in, std::size_t limit, HttpHead* head, std::size_t* used);

// How long the body is that the head announces: kHeadOk with *length (0 without
// Content-Length), or kHeadBad when a Content-Length is not a number or its values (several
// fields, or a list in one) are not all the same: a proxy in front that read another of them
// would take other bytes for the next request than the board does.
int BodyLength(const HttpHead& head, std::uint64_t* length);

// The head as a client would send it ("METHOD target HTTP/1.m", "name: value" lines, a blank
// line). Reading what this writes gives the same head back.
std::string WriteRequestHead(const HttpHead& head);

// Whether a comma-separated field value ("keep-alive, Upgrade") holds `word`, in any case.
bool FieldHasWord(std::string_view value, std::string_view word);

// A Sec-WebSocket-Key as RFC 6455 asks: the base64 form of 16 bytes (24 characters, "==" last).
bool ValidWebSocketKey(std::string_view key);

// WebSocket frames.
constexpr int kWsContinuation = 0x0;
constexpr int kWsText = 0x1;
constexpr int kWsBinary = 0x2;
constexpr int kWsClose = 0x8;
constexpr int kWsPing = 0x9;
constexpr int kWsPong = 0xA;

struct WsFrame {
  bool fin = true;
  int opcode = kWsText;
  bool masked = false;
  std::uint32_t mask = 0;  // the four masking bytes, first sent in the high byte
  std::string payload;     // unmasked
  bool compressed = false;  // RSV1: the first frame of a message compressed (RFC 7692)
};

// ReadFrame's answers beside the bytes it took (> 0).
constexpr long kFrameMore = 0;        // not all of the frame is there yet
constexpr long kFrameProtocol = -1;   // against RFC 6455: close with 1002
constexpr long kFrameTooBig = -2;     // a payload over the caller's limit: close with 1009
constexpr int kWsCloseProtocol = 1002;
constexpr int kWsCloseNotUtf8 = 1007;
constexpr int kWsCloseTooBig = 1009;

// Whether `bytes` are UTF-8 as RFC 3629 has it: shortest forms only, no surrogates, nothing
// past U+10FFFF. A text message and a close frame's reason must be.
bool ValidUtf8(std::string_view bytes);
// Whether a peer may send `code` in a close frame (RFC 6455 7.4): 1005, 1006 and 1015 only
// stand for a close without one, and the unassigned ranges are not to be used.
bool ValidCloseCode(int code);

// Reads one frame from the start of `in`. A client's frames must be masked (`requireMask`);
// reserved bits, unknown opcodes, control frames that are fragmented or longer than 125 bytes,
// lengths not in their shortest form and a close payload of one byte are protocol errors.
// With `deflate` (agreed at the handshake) RSV1 may mark a text or binary frame compressed;
// whether it starts a message is the caller's to know. The payload is given as it came.
// Returns the bytes the frame took, kFrameMore, kFrameProtocol or kFrameTooBig.
long ReadFrame(std::string_view in, std::size_t maxPayload, bool requireMask, WsFrame* frame, bool deflate = false);

// The frame's bytes: its header (the shortest length form) and its payload, masked with
// frame.mask when frame.masked. Reading them gives the same frame back.
std::string WriteFrame(const WsFrame& frame);
// The header alone of an unmasked frame of `length` bytes (what a server sends).
std::string FrameHeader(int opcode, bool fin, std::size_t length, bool compressed = false);

// permessage-deflate (RFC 7692) as the board agrees to it: the board compresses a message once
// for every viewer that agreed, so each message stands alone (server_no_context_takeover) in
// a window of 15 bits. Offers asking for another window are declined, as the RFC lets a server
// do. A viewer only listens: of its own messages only a text one is inflated, within the
// small limit of a viewer's message, to see that it is UTF-8; then it is dropped.
//
// `offers` are the client's Sec-WebSocket-Extensions values, joined by ", ". True when one of
// them is accepted, with *response the value to answer in the same field; false (no
// compression, the handshake goes on) when none is or when the field does not parse.
bool AcceptDeflate(std::string_view offers, std::string* response);
// A message as one permessage-deflate payload: raw deflate, flushed, without the last four
// bytes (00 00 FF FF) the receiver puts back.
std::string DeflateMessage(std::string_view message);
// The other way: false when `payload` is not such a message or would inflate past `limit`
// bytes (then *tooBig, when given, is set).
bool InflateMessage(std::string_view payload, std::size_t limit, std::string* message, bool* tooBig = nullptr);

}  // namespace vantrik
