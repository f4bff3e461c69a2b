/*
 * Parses and writes the HTTP/1.x request heads and WebSocket frames of the web board, and
 * negotiates and applies permessage-deflate with zlib. ReadRequestHead reads a request line and
 * its fields from a buffer that may still be growing, answering kHeadMore until a blank line ends
 * the head. HttpHead's accessors then look fields up by lowercased name and split the target into
 * path and query. After an upgrade, ReadFrame takes frames one at a time from the front of a
 * buffer and WriteFrame builds them. AcceptDeflate picks the extension reply, and DeflateMessage
 * and InflateMessage each treat one message with a fresh zlib stream.
 */
#include "web/board_wire.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <zlib.h>

namespace vantrik {

namespace {

// (c | 0x20) folds ASCII case, so 'A' tests as 'a'. strchr also finds the string's terminating
// NUL, hence the separate c != 0 test.
bool IsTchar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// A field value's octets: visible ASCII, blanks, tabs and bytes above 0x7F; no controls.
bool IsFieldByte(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The next line of `in` from `at`, without its end ("\r\n", or a bare "\n" as RFC 9112 lets
// a recipient accept); false when no end is in `in`. *next is where the following line starts.
bool NextLine(std::string_view in, std::size_t at, std::string_view* line, std::size_t* next) {
  // Example: for "GET / HTTP/1.1\r\nHost" from 0, nl is 15, end drops the CR to 14, the line is
  // the first 14 bytes and *next is 16.
  const std::size_t nl = in.find('\n', at);
  if (nl == std::string_view::npos) return false;
  std::size_t end = nl;
  // end > at keeps an empty line from looking at the previous line's last byte.
  if (end > at && in[end - 1] == '\r') --end;
  *line = in.substr(at, end - at);
  *next = nl + 1;
  return true;
}

// Where the path of an absolute-form target starts: after "http://" or "https://" (any case)
// and an authority of host and port, without user information, which RFC 9110 forbids in
// http(s) URIs. npos when `target` is not of that form.
std::size_t AbsolutePathAt(std::string_view target) {
  std::size_t at = 0;
  if (target.size() >= 7 && EqualNoCase(target.substr(0, 7), "http://")) {
    at = 7;
  } else if (target.size() >= 8 && EqualNoCase(target.substr(0, 8), "https://")) {
    at = 8;
  } else {
    return std::string_view::npos;
  }
  const std::size_t from = at;
  for (; at < target.size() && target[at] != '/' && target[at] != '?'; ++at) {
    const auto c = static_cast<unsigned char>(target[at]);
    const bool allowed = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
                         std::strchr("-._~!$&'()*+,;=:[]%", c) != nullptr;
    if (!allowed || c == 0) return std::string_view::npos;
  }
  return at > from ? at : std::string_view::npos;
}

// A doubled blank gives an empty target and is refused. Extra text after the version makes it
// longer than 8 and fails. A version shaped "HTTP/d.d" other than 1.0 or 1.1 gives kHeadVersion,
// not kHeadBad. Example: "GET /x HTTP/1.1" has sp1 3, sp2 6, minor 1.
int ReadRequestLine(std::string_view line, HttpHead* head) {
  const std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0) return kHeadBad;
  const std::size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return kHeadBad;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!std::all_of(method.begin(), method.end(), [](char c) { return IsTchar(static_cast<unsigned char>(c)); })) {
    return kHeadBad;
  }
  // Blanks, controls and non-ASCII bytes are refused, so such bytes must arrive percent-encoded.
  for (const char c : target) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return kHeadBad;
  }
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0' ||
      version[5] > '9' || version[7] < '0' || version[7] > '9') {
    return kHeadBad;
  }
  if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) return kHeadVersion;
  // The origin form ("/path?query"), or the absolute form a server must accept as well; the
  // authority form (CONNECT) and "*" (OPTIONS) name nothing the board serves.
  if (target.front() != '/' && AbsolutePathAt(target) == std::string_view::npos) return kHeadBad;
  head->method.assign(method);
  head->target.assign(target);
  head->minor = version[7] - '0';
  return kHeadOk;
}

int ReadField(std::string_view line, HttpHead* head) {
  // A line that starts with a blank continues the last field (obs-fold): refused, as RFC
  // 9112 allows, rather than guessed at.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return kHeadBad;
  // A blank between name and colon, or a leading blank, fails the token check.
  const std::string_view name = line.substr(0, colon);
  if (!std::all_of(name.begin(), name.end(), [](char c) { return IsTchar(static_cast<unsigned char>(c)); })) {
    return kHeadBad;
  }
  const std::string_view value = Trim(line.substr(colon + 1));
  if (!std::all_of(value.begin(), value.end(), [](char c) { return IsFieldByte(static_cast<unsigned char>(c)); })) {
    return kHeadBad;
  }
  // Tested after the line is known well formed, so a bad line reports kHeadBad even at the limit.
  if (head->fields.size() >= kHeadMaxFields) return kHeadTooLarge;
  // Names are stored lowercased, so Value, Has and Count must be given lowercase names such as
  // "content-length".
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  head->fields.emplace_back(std::move(lower), std::string(value));
  return kHeadOk;
}

}  // namespace

// The first field of that name wins; absent and empty both give an empty view.
std::string_view HttpHead::Value(std::string_view name) const {
  for (const auto& [n, v] : fields) {
    if (n == name) return v;
  }
  return {};
}

bool HttpHead::Has(std::string_view name) const {
  return std::any_of(fields.begin(), fields.end(), [name](const auto& f) { return f.first == name; });
}

std::size_t HttpHead::Count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(fields.begin(), fields.end(), [name](const auto& f) { return f.first == name; }));
}

std::string_view HttpHead::Origin() const {
  const std::string_view t = target;
  if (t.empty() || t.front() == '/') return t;
  const std::size_t at = AbsolutePathAt(t);
  if (at == std::string_view::npos || at == t.size()) return "/";
  return t.substr(at);
}

std::string_view HttpHead::Path() const {
  const std::string_view o = Origin();
  const std::string_view path = o.substr(0, o.find('?'));
  return path.empty() ? std::string_view("/") : path;
}

// The authority cannot hold '?', so the target's first '?' starts the query in either form.
std::string_view HttpHead::Query() const {
  const std::size_t q = target.find('?');
  return q == std::string::npos ? std::string_view() : std::string_view(target).substr(q + 1);
}

// Only the first limit bytes are read. When the buffer already holds that many without a head end,
// a missing request line gives kHeadUriTooLong and missing fields kHeadTooLarge; otherwise
// kHeadMore asks for more bytes. *used becomes the offset just past the blank line, where a body
// starts.
int ReadRequestHead(std::string_view in, std::size_t limit, HttpHead* head, std::size_t* used) {
  *head = HttpHead();
  const bool complete = in.size() >= limit;
  const std::string_view seen = in.substr(0, std::min(in.size(), limit));
  std::size_t at = 0;
  std::string_view line;
  std::size_t next = 0;
  // Blank lines before a request are skipped, but count against the limit.
  while (NextLine(seen, at, &line, &next) && line.empty()) at = next;
  if (!NextLine(seen, at, &line, &next)) {
    return complete ? kHeadUriTooLong : kHeadMore;
  }
  if (const int r = ReadRequestLine(line, head); r != kHeadOk) return r;
  at = next;
  for (;;) {
    if (!NextLine(seen, at, &line, &next)) return complete ? kHeadTooLarge : kHeadMore;
    at = next;
    if (line.empty()) break;
    if (const int r = ReadField(line, head); r != kHeadOk) return r;
  }
  *used = at;
  return kHeadOk;
}

// Every content-length field and every comma-separated item in one must be decimal digits and all
// must agree: "5, 5" gives 5, "5, 6" or "5x" kHeadBad. No field gives 0 and kHeadOk.
int BodyLength(const HttpHead& head, std::uint64_t* length) {
  *length = 0;
  bool seen = false;
  for (const auto& [name, value] : head.fields) {
    if (name != "content-length") continue;
    const std::string_view list = value;
    for (std::size_t from = 0;;) {
      const std::size_t comma = list.find(',', from);
      const std::string_view item =
          Trim(list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (item.empty() || item.size() > 19) return kHeadBad;  // 19 digits always fit in 64 bits
      std::uint64_t n = 0;
      for (const char c : item) {
        if (c < '0' || c > '9') return kHeadBad;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (seen && n != *length) return kHeadBad;
      seen = true;
      *length = n;
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  }
  return kHeadOk;
}

// Field names come out lowercased as stored; each line ends in CR LF and an empty line closes the
// head.
std::string WriteRequestHead(const HttpHead& head) {
  std::string out = head.method + ' ' + head.target + " HTTP/1." + std::to_string(head.minor) + "\r\n";
  for (const auto& [n, v] : head.fields) out += n + ": " + v + "\r\n";
  out += "\r\n";
  return out;
}

// Example: "keep-alive, Upgrade" holds "upgrade".
bool FieldHasWord(std::string_view value, std::string_view word) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    if (EqualNoCase(Trim(value.substr(0, comma)), word)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// The base64 form of 16 bytes: 22 characters of that alphabet, then "==".
bool ValidWebSocketKey(std::string_view key) {
  if (key.size() != 24 || key.substr(22) != "==") return false;
  return std::all_of(key.begin(), key.begin() + 22, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  });
}

// Returns the bytes used (header, mask and payload) on success, else kFrameMore, kFrameProtocol or
// kFrameTooBig, and writes *frame only on success. deflate tells whether permessage-deflate was
// agreed; only then may RSV1 mark a text or binary frame.
long ReadFrame(std::string_view in, std::size_t maxPayload, bool requireMask, WsFrame* frame, bool deflate) {
  if (in.size() < 2) return kFrameMore;
  const auto b0 = static_cast<unsigned char>(in[0]);
  const auto b1 = static_cast<unsigned char>(in[1]);
  const int opcode = b0 & 0x0F;
  const bool fin = (b0 & 0x80) != 0;
  const bool masked = (b1 & 0x80) != 0;
  const bool compressed = (b0 & 0x40) != 0;
  if ((b0 & 0x30) != 0) return kFrameProtocol;  // no extension uses them
  if (compressed && (!deflate || (opcode != kWsText && opcode != kWsBinary))) return kFrameProtocol;
  const bool control = opcode >= 0x8;
  if (opcode != kWsContinuation && opcode != kWsText && opcode != kWsBinary && opcode != kWsClose &&
      opcode != kWsPing && opcode != kWsPong) {
    return kFrameProtocol;
  }
  if (requireMask && !masked) return kFrameProtocol;
  std::uint64_t length = b1 & 0x7F;
  std::size_t at = 2;
  // Extended lengths must be minimal: a 16-bit length below 126, or a 64-bit one below 65536 or
  // with the top bit set, is refused.
  if (length == 126) {
    if (in.size() < 4) return kFrameMore;
    length = (static_cast<std::uint64_t>(static_cast<unsigned char>(in[2])) << 8) | static_cast<unsigned char>(in[3]);
    if (length < 126) return kFrameProtocol;
    at = 4;
  } else if (length == 127) {
    if (in.size() < 10) return kFrameMore;
    length = 0;
    for (int i = 0; i < 8; ++i) length = (length << 8) | static_cast<unsigned char>(in[2 + static_cast<std::size_t>(i)]);
    if (length < 65536 || (length >> 63) != 0) return kFrameProtocol;
    at = 10;
  }
  // A one-byte close payload cannot hold the two-byte code.
  if (control && (!fin || length > 125)) return kFrameProtocol;
  if (opcode == kWsClose && length == 1) return kFrameProtocol;
  // Tested before the payload arrives, so an oversized frame is refused once its header is in.
  if (length > maxPayload) return kFrameTooBig;
  std::uint32_t mask = 0;
  if (masked) {
    if (in.size() < at + 4) return kFrameMore;
    for (int i = 0; i < 4; ++i) mask = (mask << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    at += 4;
  }
  // at is at most in.size() here, since each header part was checked present, so the subtraction
  // does not wrap.
  if (in.size() - at < length) return kFrameMore;
  frame->fin = fin;
  frame->compressed = compressed;
  frame->opcode = opcode;
  frame->masked = masked;
  frame->mask = mask;
  frame->payload.assign(in.substr(at, static_cast<std::size_t>(length)));
  // Byte i takes mask byte i mod 4, most significant first: with mask 0x11223344, bytes 0 and 4
  // use 0x11, byte 1 uses 0x22.
  if (masked) {
    for (std::size_t i = 0; i < frame->payload.size(); ++i) {
      frame->payload[i] = static_cast<char>(frame->payload[i] ^ static_cast<char>(mask >> (8 * (3 - i % 4))));
    }
  }
  return static_cast<long>(at + length);
}

// Lead bytes C2–DF take one continuation byte, E0–EF two, F0–F4 three; C0, C1 and F5–FF are
// refused. E0 9F BF is refused as overlong, while E0 A0 80 passes.
bool ValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range, narrowed where RFC 3629 says
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    // Fewer than n bytes after the lead is a cut sequence.
    if (bytes.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// 1004 to 1006, 1015 and codes below 1000 or in 1016–2999 are refused.
bool ValidCloseCode(int code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// Example: length 200 gives 126, then 0x00 0xC8; length 70000 gives 127, then eight big-endian
// bytes.
std::string FrameHeader(int opcode, bool fin, std::size_t length, bool compressed) {
  std::string h;
  h += static_cast<char>((fin ? 0x80 : 0) | (compressed ? 0x40 : 0) | (opcode & 0x0F));
  if (length < 126) {
    h += static_cast<char>(length);
  } else if (length <= 0xFFFF) {
    h += static_cast<char>(126);
    h += static_cast<char>(length >> 8);
    h += static_cast<char>(length & 0xFF);
  } else {
    h += static_cast<char>(127);
    for (int i = 7; i >= 0; --i) h += static_cast<char>((static_cast<std::uint64_t>(length) >> (8 * i)) & 0xFF);
  }
  return h;
}

// Masks the payload the same way ReadFrame unmasks it, so ReadFrame over the output yields the
// same frame.
std::string WriteFrame(const WsFrame& frame) {
  std::string out = FrameHeader(frame.opcode, frame.fin, frame.payload.size(), frame.compressed);
  if (!frame.masked) return out + frame.payload;
  out[1] = static_cast<char>(out[1] | 0x80);
  for (int i = 3; i >= 0; --i) out += static_cast<char>((frame.mask >> (8 * i)) & 0xFF);
  for (std::size_t i = 0; i < frame.payload.size(); ++i) {
    out += static_cast<char>(frame.payload[i] ^ static_cast<char>(frame.mask >> (8 * (3 - i % 4))));
  }
  return out;
}

namespace {

// One element of an extension list (RFC 6455 9.1): a token, then ";"-separated parameters,
// each a token with an optional "=" value, a token or a quoted string. *at moves past it and
// past the comma that ends it; false when the text does not follow that form.
struct Extension {
  std::string name;
  // Parameters in offer order, the value empty when no "=" followed.
  std::vector<std::pair<std::string, std::optional<std::string>>> params;
};

void SkipBlanks(std::string_view s, std::size_t* at) {
  while (*at < s.size() && (s[*at] == ' ' || s[*at] == '\t')) ++*at;
}

bool ReadToken(std::string_view s, std::size_t* at, std::string* token) {
  const std::size_t from = *at;
  while (*at < s.size() && IsTchar(static_cast<unsigned char>(s[*at]))) ++*at;
  token->assign(s.substr(from, *at - from));
  return *at > from;
}

// A backslash in quotes takes the next byte as it is; an unclosed quote or a backslash at the end
// fails.
bool ReadValue(std::string_view s, std::size_t* at, std::string* value) {
  if (*at < s.size() && s[*at] == '"') {
    value->clear();
    for (++*at; *at < s.size(); ++*at) {
      char c = s[*at];
      if (c == '"') {
        ++*at;
        return true;
      }
      if (c == '\\') {
        if (++*at == s.size()) return false;
        c = s[*at];
      }
      value->push_back(c);
    }
    return false;
  }
  return ReadToken(s, at, value);
}

bool ReadExtension(std::string_view s, std::size_t* at, Extension* e) {
  SkipBlanks(s, at);
  if (!ReadToken(s, at, &e->name)) return false;
  for (;;) {
    SkipBlanks(s, at);
    if (*at == s.size()) return true;
    if (s[*at] == ',') {
      ++*at;
      return true;
    }
    if (s[*at] != ';') return false;
    ++*at;
    SkipBlanks(s, at);
    std::string name;
    if (!ReadToken(s, at, &name)) return false;
    SkipBlanks(s, at);
    std::optional<std::string> value;
    if (*at < s.size() && s[*at] == '=') {
      ++*at;
      SkipBlanks(s, at);
      std::string v;
      if (!ReadValue(s, at, &v)) return false;
      value = v;
    }
    e->params.emplace_back(name, value);
  }
}

// A window size as RFC 7692 writes it: 8 to 15, no leading zero.
bool WindowBits(const std::string& v) { return v.size() == 1 ? v[0] >= '8' && v[0] <= '9' : v.size() == 2 && v[0] == '1' && v[1] >= '0' && v[1] <= '5'; }

// Whether the board can take this offer of permessage-deflate as it compresses.
bool Acceptable(const Extension& e) {
  // One flag for each known parameter, so a repeated one refuses the offer.
  bool seen[4] = {};
  for (const auto& [name, value] : e.params) {
    int k;
    if (EqualNoCase(name, "server_no_context_takeover")) k = 0;
    else if (EqualNoCase(name, "client_no_context_takeover")) k = 1;
    else if (EqualNoCase(name, "server_max_window_bits")) k = 2;
    else if (EqualNoCase(name, "client_max_window_bits")) k = 3;
    else return false;  // a parameter it does not know: the RFC has the offer declined
    if (seen[k]) return false;
    seen[k] = true;
    if (k < 2 && value) return false;
    // Compression uses a 15-bit window, so server_max_window_bits is accepted only as "15".
    if (k == 2 && (!value || !WindowBits(*value) || *value != "15")) return false;
    // client_max_window_bits may come bare or as 8 to 15; inflating with a 15-bit window reads
    // streams made with any smaller one.
    if (k == 3 && value && !WindowBits(*value)) return false;
  }
  return true;
}

}  // namespace

// Returns false, leaving *response as it was, when nothing acceptable is offered or the list fails
// to parse. The reply names server_no_context_takeover because each message is deflated with a
// fresh stream.
bool AcceptDeflate(std::string_view offers, std::string* response) {
  std::size_t at = 0;
  bool chosen = false;
  SkipBlanks(offers, &at);
  while (at < offers.size()) {
    Extension e;
    if (!ReadExtension(offers, &at, &e)) return false;
    // The client's first acceptable offer is the one it prefers; the rest must still parse.
    if (!chosen && EqualNoCase(e.name, "permessage-deflate") && Acceptable(e)) chosen = true;
    SkipBlanks(offers, &at);
  }
  if (chosen) *response = "permessage-deflate; server_no_context_takeover";
  return chosen;
}

std::string DeflateMessage(std::string_view message) {
  z_stream z{};
  // Negative window bits make raw deflate without a zlib header.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // Sized from deflateBound so one Z_SYNC_FLUSH call takes all input.
  std::string out(deflateBound(&z, static_cast<uLong>(message.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.data()));
  z.avail_in = static_cast<uInt>(message.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_SYNC_FLUSH);
  const std::size_t made = out.size() - z.avail_out;
  deflateEnd(&z);
  if (r != Z_OK || z.avail_in != 0 || made < 4) return {};
  // The sync flush ends with the bytes 00 00 FF FF, dropped here and put back by InflateMessage.
  out.resize(made - 4);
  return out;
}

// Returns false on a zlib error, a cut stream or output past limit; *tooBig tells the last case
// apart when given.
bool InflateMessage(std::string_view payload, std::size_t limit, std::string* message, bool* tooBig) {
  if (tooBig != nullptr) *tooBig = false;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  std::string in(payload);
  in.append("\x00\x00\xff\xff", 4);
  z.next_in = reinterpret_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  message->clear();
  char buf[16384];
  bool ok = false;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    const int r = inflate(&z, Z_SYNC_FLUSH);
    const std::size_t got = sizeof buf - z.avail_out;
    // Tested before appending, so *message never grows past limit.
    if (message->size() + got > limit) {
      if (tooBig != nullptr) *tooBig = true;
      break;
    }
    message->append(buf, got);
    // A last block (BFINAL) may end the message before the four bytes put back.
    if (r == Z_STREAM_END) {
      ok = z.avail_in <= 4;
      break;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) break;
    // All input eaten with room left in buf means nothing more is pending.
    if (z.avail_in == 0 && z.avail_out != 0) {
      ok = true;
      break;
    }
    // Z_BUF_ERROR with no output means inflate cannot progress; the result stays false.
    if (r == Z_BUF_ERROR && got == 0) break;
  }
  inflateEnd(&z);
  return ok;
}

}  // namespace vantrik
