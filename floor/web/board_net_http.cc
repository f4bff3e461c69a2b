// The web board's network thread: what it answers to a request head, a WebSocket handshake and
// a viewer's frames, and how it hands out the full state the console gave it.
#include <openssl/ssl.h>

#include <QCryptographicHash>
#include <string>

#include "web/board_net_conn.h"
#include "web/board_token.h"
#include "web/board_wire.h"

namespace vantrik {

using namespace board_net;  // NOLINT: the limits of board_net_conn.h

namespace {

const QByteArray kText = "text/plain; charset=utf-8";
const QByteArray kCsp =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'";

const char* Reason(int status) {
  switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

// What a log line may show of a path a stranger sent: printable ASCII, 80 at most.
std::string Shown(std::string_view path) {
  std::string out;
  for (const char c : path.substr(0, 80)) out += (c > ' ' && c < 0x7F) ? c : '?';
  return out;
}

}  // namespace

void BoardNet::Process(Conn* c) {
  if (c->state == Conn::kHead) ProcessHttp(c);
  if (!c->closed && c->state == Conn::kViewer) ProcessFrames(c);
}

void BoardNet::ProcessHttp(Conn* c) {
  while (!c->closed && c->state == Conn::kHead && !c->closeAfter) {
    // The next request waits until the last answer has gone to the kernel: a client that does
    // not read its answers is not read either (Reading), and costs nothing more meanwhile.
    if (!c->out.empty()) return;
    c->headOnly = false;
    HttpHead head;
    std::size_t used = 0;
    const int r = ReadRequestHead(c->in, static_cast<std::size_t>(options_.maxHeadBytes), &head, &used);
    if (r == kHeadMore) return;
    if (r != kHeadOk) {
      Refused("웹 상황판: 잘못된 요청 거절 (" + c->peer + " " + std::to_string(r) + ")");
      Refuse(c, r, QByteArray::number(r) + ' ' + Reason(r) + '\n');
      return;
    }
    if (!MayWork(c, kAnswersPerTurn)) return;
    c->in.erase(0, used);
    Answer(c, head);
  }
}

void BoardNet::Answer(Conn* c, const HttpHead& head) {
  const bool upgrade = FieldHasWord(head.Value("upgrade"), "websocket");
  const std::string path(head.Path());
  c->headOnly = head.method == "HEAD";
  // None of what the board serves takes a body: refused before a byte of it is read. A body's
  // length in doubt is refused as well, before one answer could become two.
  std::uint64_t bodyLength = 0;
  if (BodyLength(head, &bodyLength) != kHeadOk) {
    Refused("웹 상황판: 잘못된 요청 거절 (" + c->peer + " 400)");
    Refuse(c, 400, "400 Bad Request: Content-Length\n");
    return;
  }
  if (head.Has("transfer-encoding") || bodyLength != 0) {
    Refuse(c, 413, "413 Content Too Large: no request body\n");
    return;
  }
  // RFC 9112 3.2: one Host in HTTP/1.1, never two.
  const std::size_t hosts = head.Count("host");
  if (hosts > 1 || (hosts == 0 && head.minor == 1)) {
    Refused("웹 상황판: 잘못된 요청 거절 (" + c->peer + " 400)");
    Refuse(c, 400, "400 Bad Request: Host\n");
    return;
  }
  // A health check reads its document without the token: it shows nothing of the board.
  Document document;
  if (FindDocument(path, true, &document)) {
    if (head.method != "GET" && !c->headOnly) {
      Reply(c, 405, kText, "405 Method Not Allowed\n", false, "Allow: GET, HEAD\r\n");
      return;
    }
    Reply(c, document.status, document.type, document.body, head.minor == 1 && !FieldHasWord(head.Value("connection"), "close"));
    return;
  }
  const std::string presented = PresentedToken(head.Query(), head.Value("x-board-token"), head.Value("authorization"));
  if (!TokenMatches(options_.token, presented)) {
    Refused("웹 상황판: 토큰이 없거나 맞지 않는 " + std::string(upgrade ? "연결" : "요청") + " 거절 (" + c->peer + " " +
            Shown(path) + ")");
    Refuse(c, 403, "403 Forbidden: token required\n");
    return;
  }
  if (head.method != "GET" && !c->headOnly) {
    c->in.clear();
    Reply(c, 405, kText, "405 Method Not Allowed\n", false, "Allow: GET, HEAD\r\n");
    return;
  }
  // A HEAD is answered as its GET is, without the body; it never opens a WebSocket.
  if (upgrade && !c->headOnly) {
    Upgrade(c, head);
    return;
  }
  // HTTP/1.0 gets one answer per connection; HTTP/1.1 keeps it unless told to close.
  const bool keep = head.minor == 1 && !FieldHasWord(head.Value("connection"), "close");
  if (path == "/" || path == "/index.html") {
    if (viewers_ + viewersWaiting_ >= options_.maxViewers) {
      Refused("웹 상황판: 화면 수 초과로 거절 (" + c->peer + ", 최대 " + std::to_string(options_.maxViewers) + ")");
      Refuse(c, 503, "503 Service Unavailable: too many viewers\n");
      return;
    }
    Reply(c, 200, "text/html; charset=utf-8", page_, keep);
    return;
  }
  if (FindDocument(path, false, &document)) {
    Reply(c, document.status, document.type, document.body, keep);
    return;
  }
  if (path == "/state") {
    // The state read last serves again while nothing has changed, so that a script asking in
    // a loop costs the console's thread one reading per change, not one per request.
    if (haveState_ && stateGeneration_ == generation_.load()) {
      Reply(c, 200, "application/json", state_.isEmpty() ? QByteArray("{}") : state_, keep);
      return;
    }
    c->state = Conn::kStateWait;  // headOnly stays with it
    c->keepAlive = keep;
    c->since = NowMs();
    AskState();
    return;
  }
  Reply(c, 404, kText, "404 Not Found\n", keep);
}

void BoardNet::SetDocument(const std::string& path, int status, const QByteArray& type, const QByteArray& body,
                           bool open) {
  std::lock_guard<std::mutex> hold(documentsMutex_);
  for (Document& d : documents_) {
    if (d.path != path) continue;
    d.status = status;
    d.type = type;
    d.body = body;
    d.open = open;
    return;
  }
  documents_.push_back({path, status, type, body, open});
}

bool BoardNet::FindDocument(const std::string& path, bool open, Document* found) {
  std::lock_guard<std::mutex> hold(documentsMutex_);
  for (const Document& d : documents_) {
    if (d.path != path || (open && !d.open)) continue;
    *found = d;
    return true;
  }
  return false;
}

void BoardNet::Upgrade(Conn* c, const HttpHead& head) {
  const std::string_view key = head.Value("sec-websocket-key");
  const std::string_view version = head.Value("sec-websocket-version");
  if (head.minor != 1 || !FieldHasWord(head.Value("connection"), "upgrade") || !ValidWebSocketKey(key) ||
      version.empty()) {
    Refuse(c, 400, "400 Bad Request: not a WebSocket handshake\n");
    return;
  }
  if (version != "13") {
    Reply(c, 426, kText, "426 Upgrade Required: WebSocket version 13\n", false, "Sec-WebSocket-Version: 13\r\n");
    return;
  }
  if (viewers_ + viewersWaiting_ >= options_.maxViewers) {
    Refused("웹 상황판: 화면 수 초과로 거절 (" + c->peer + ", 최대 " + std::to_string(options_.maxViewers) + ")");
    Refuse(c, 503, "503 Service Unavailable: too many viewers\n");
    return;
  }
  // Compression when the client offers it in a form the board can give (RFC 7692): one
  // compressed copy of each message serves every viewer that agreed.
  std::string offers, agreed;
  for (const auto& [name, value] : head.fields) {
    if (name != "sec-websocket-extensions") continue;
    if (!offers.empty()) offers += ", ";
    offers += value;
  }
  c->deflate = !offers.empty() && AcceptDeflate(offers, &agreed);
  // The page of this console asks for the changes in their lean form; a page loaded earlier
  // would misread them, so it gets full states, which every page has always read.
  for (std::string_view q = head.Query(); !q.empty();) {
    const std::size_t amp = q.find('&');
    if (q.substr(0, amp) == "lean=1") c->lean = true;
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  c->lastFullMs = NowMs();
  const QByteArray accept = QCryptographicHash::hash(QByteArray(key.data(), static_cast<qsizetype>(key.size())) +
                                                         "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                     QCryptographicHash::Sha1)
                                .toBase64();
  if (!Queue(c, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                   accept + (c->deflate ? "\r\nSec-WebSocket-Extensions: " + QByteArray::fromStdString(agreed) : QByteArray()) +
                   "\r\n\r\n")) {
    return;
  }
  Flush(c);
  if (c->closed) return;
  if (haveState_ && stateGeneration_ == generation_.load()) {
    // Nothing has changed since the state was read: no change went to the viewers after it,
    // so it is this viewer's start as well, and the console's thread is not asked again.
    c->state = Conn::kViewer;
    ++viewers_;
    if (hooks_.viewers) hooks_.viewers(viewers_);
    if (!stateFrame_.isEmpty()) Queue(c, StateFrame(c));
    Flush(c);
    return;
  }
  c->state = Conn::kViewerWait;
  c->since = NowMs();
  ++viewersWaiting_;
  AskState();
}

void BoardNet::AskState() {
  if (stateAsked_) return;
  stateAsked_ = true;
  if (hooks_.wantState) {
    hooks_.wantState();
  } else {
    ServeState(QByteArray(), generation_.load());
  }
}

void BoardNet::ServeState(const QByteArray& state, unsigned long long generation) {
  stateAsked_ = false;
  state_ = state;
  stateGeneration_ = generation;
  haveState_ = true;
  stateFrame_ = state.isEmpty() ? QByteArray() : TextFrame(state, false);
  stateFrameZ_.clear();
  const QByteArray& frame = stateFrame_;
  std::vector<Conn*> viewers, answered;
  for (const auto& p : conns_) {
    Conn* c = p.get();
    if (c->closed) continue;
    if (c->state == Conn::kViewerWait) {
      --viewersWaiting_;
      ++viewers_;
      c->state = Conn::kViewer;
      viewers.push_back(c);
    } else if (c->state == Conn::kStateWait) {
      c->state = Conn::kHead;
      c->since = NowMs();
      answered.push_back(c);
    }
  }
  // The console hears of its new viewers before they hear anything.
  if (!viewers.empty() && hooks_.viewers) hooks_.viewers(viewers_);
  // Viewers of an earlier page whose turn for a full state has come.
  for (const auto& p : conns_) {
    Conn* c = p.get();
    if (c->closed || c->state != Conn::kViewer || !c->fullDue || c->closeAfter) continue;
    c->fullDue = false;
    c->lastFullMs = NowMs();
    if (frame.isEmpty()) continue;
    if (Queue(c, StateFrame(c))) Flush(c);
  }
  for (Conn* c : viewers) {
    c->lastFullMs = NowMs();
    if (!frame.isEmpty()) Queue(c, StateFrame(c));
    Flush(c);
    if (!c->closed) Process(c);
    if (!c->closed) Watch(c);
    if (!c->closed && c->ssl != nullptr && SSL_pending(c->ssl) > 0) ReadFrom(c);
  }
  for (Conn* c : answered) {
    Reply(c, 200, "application/json", state.isEmpty() ? QByteArray("{}") : state, c->keepAlive);
    if (!c->closed) Process(c);
    if (!c->closed) Watch(c);
    if (!c->closed && c->ssl != nullptr && SSL_pending(c->ssl) > 0) ReadFrom(c);
  }
}

QByteArray board_net::TextFrame(const QByteArray& message, bool deflate) {
  if (deflate && message.size() >= kDeflateFrom) {
    const std::string z = DeflateMessage(std::string_view(message.constData(), static_cast<std::size_t>(message.size())));
    if (!z.empty() && z.size() < static_cast<std::size_t>(message.size())) {
      return QByteArray::fromStdString(FrameHeader(kWsText, true, z.size(), true) + z);
    }
  }
  return QByteArray::fromStdString(FrameHeader(kWsText, true, static_cast<std::size_t>(message.size()))) + message;
}

const QByteArray& BoardNet::StateFrame(const Conn* c) {
  if (!c->deflate || state_.isEmpty()) return stateFrame_;
  if (stateFrameZ_.isEmpty()) stateFrameZ_ = TextFrame(state_, true);
  return stateFrameZ_;
}

void BoardNet::ProcessFrames(Conn* c) {
  while (!c->closed && !c->closeAfter) {
    WsFrame f;
    const long used = ReadFrame(c->in, kFrameMax, true, &f, c->deflate);
    if (used == kFrameMore) return;
    if (!MayWork(c, kFramesPerTurn)) return;
    if (used < 0) {
      CloseFrame(c, used == kFrameTooBig ? kWsCloseTooBig : kWsCloseProtocol);
      return;
    }
    c->in.erase(0, static_cast<std::size_t>(used));
    switch (f.opcode) {
      case kWsPing:
        Pong(c, f.payload);
        break;
      case kWsPong:
        break;
      case kWsClose: {
        // Answered with the code it came with, or with none when it had none (1005 stands for
        // that in an API and never goes on the wire), then the connection ends. A code no peer
        // may send, or a reason that is not UTF-8, is a fault of its own.
        if (f.payload.size() >= 2) {
          const int code = (static_cast<unsigned char>(f.payload[0]) << 8) | static_cast<unsigned char>(f.payload[1]);
          if (!ValidCloseCode(code)) {
            CloseFrame(c, kWsCloseProtocol);
            return;
          }
          if (!ValidUtf8(std::string_view(f.payload).substr(2))) {
            CloseFrame(c, kWsCloseNotUtf8);
            return;
          }
        }
        WsFrame bye;
        bye.opcode = kWsClose;
        bye.payload = f.payload.substr(0, 2);
        if (!Queue(c, QByteArray::fromStdString(WriteFrame(bye)))) return;
        c->closeAfter = true;
        Flush(c);
        return;
      }
      default: {
        // A viewer only listens; what it says is read and dropped, within the frame limit, once
        // a text message is seen to be UTF-8.
        if ((f.opcode == kWsContinuation) != c->inMessage) {
          CloseFrame(c, kWsCloseProtocol);
          return;
        }
        if (f.opcode != kWsContinuation) {
          c->messageBytes = 0;
          c->messageText = f.opcode == kWsText;
          c->messageCompressed = f.compressed;
          c->message.clear();
        }
        c->messageBytes += static_cast<long long>(f.payload.size());
        if (c->messageBytes > static_cast<long long>(kFrameMax)) {
          CloseFrame(c, kWsCloseTooBig);
          return;
        }
        if (c->messageText) c->message += f.payload;
        c->inMessage = !f.fin;
        if (f.fin) MessageDone(c);
      }
    }
  }
}

void BoardNet::MessageDone(Conn* c) {
  if (!c->messageText) return;
  std::string text;
  if (c->messageCompressed) {
    bool tooBig = false;
    if (!InflateMessage(c->message, kFrameMax, &text, &tooBig)) {
      CloseFrame(c, tooBig ? kWsCloseTooBig : kWsCloseProtocol);
      return;
    }
  } else {
    text.swap(c->message);
  }
  c->message.clear();
  if (!ValidUtf8(text)) CloseFrame(c, kWsCloseNotUtf8);
}

void BoardNet::Pong(Conn* c, const std::string& payload) {
  while (!c->pongs.empty() && c->pongs.front() <= c->sentTotal) c->pongs.pop_front();
  if (c->pongs.size() >= kPongsWaiting) {
    Close(c, std::string(kNotReading) + ", 보내지 못한 " + std::to_string(c->unsent) + "바이트");
    return;
  }
  WsFrame pong;
  pong.opcode = kWsPong;
  pong.payload = payload;
  if (!Queue(c, QByteArray::fromStdString(WriteFrame(pong)))) return;
  c->pongs.push_back(c->queuedTotal);
  Flush(c);
}

void BoardNet::CloseFrame(Conn* c, int code) {
  WsFrame bye;
  bye.opcode = kWsClose;
  bye.payload = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  c->in.clear();
  if (!Queue(c, QByteArray::fromStdString(WriteFrame(bye)))) return;
  c->closeAfter = true;
  Flush(c);
}

void BoardNet::Reply(Conn* c, int status, const QByteArray& type, const QByteArray& body, bool keepAlive,
                     const QByteArray& extra) {
  QByteArray head;
  head.reserve(512);
  head += "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\nContent-Type: " + type +
          "\r\nContent-Length: " + QByteArray::number(body.size()) +
          "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\n"
          "Referrer-Policy: no-referrer\r\nContent-Security-Policy: " +
          kCsp + "\r\nConnection: " + (keepAlive ? "keep-alive" : "close") + "\r\n" + extra + "\r\n";
  const bool withBody = !body.isEmpty() && !c->headOnly;
  c->headOnly = false;
  if (!Fits(c, head.size() + (withBody ? body.size() : 0))) return;
  Push(c, head);
  if (withBody) Push(c, body);
  if (keepAlive) ++c->answered;
  if (!keepAlive) c->closeAfter = true;
  c->since = NowMs();
  Flush(c);
}

void BoardNet::Refuse(Conn* c, int status, const QByteArray& text) {
  c->in.clear();
  Reply(c, status, kText, text, false);
}

}  // namespace vantrik
