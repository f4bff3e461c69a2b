// Viewers of the web board for its bench: N WebSocket clients on one board, each reading
// every message, for SECONDS. Prints how many connected and stayed, the messages, the bytes
// per viewer and second as they came on the wire, and how long a change took from the
// console applying it (the message's "changed", wall clock ms) to each viewer and to the
// last viewer of all. One of the N offers compression (RFC 7692), as a browser does; it tells
// what that saves on the first message (the full state) and on the changes.
//
//   board_viewers WS_URL N SECONDS
#include <QCoreApplication>
#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <string>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "web/board_wire.h"

namespace {

// The number after "key": in a message; 0 when absent. A full JSON parse per message and
// viewer would cost the bench more than the console it measures.
qint64 Field(const QString& message, QLatin1String key) {
  const qsizetype at = message.indexOf(key);
  if (at < 0) return 0;
  qint64 v = 0;
  for (qsizetype i = at + key.size(); i < message.size() && message[i].isDigit(); ++i) v = v * 10 + message[i].digitValue();
  return v;
}

// What a text message took on the wire: its UTF-8 bytes and the frame's header.
qint64 WireBytes(const QString& m) {
  qint64 n = 0;
  for (const QChar c : m) n += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
  return n + (n < 126 ? 2 : n < 65536 ? 4 : 10);
}

// A viewer as a browser is, offering compression: counts what arrives on the wire and what
// it inflates to.
struct DeflateViewer {
  QTcpSocket socket;
  std::string in;
  bool upgraded = false, agreed = false;
  qint64 wire = 0, plain = 0, firstWire = 0, firstPlain = 0, messages = 0, broken = 0;

  void Open(const QUrl& url) {
    QObject::connect(&socket, &QTcpSocket::connected, [this, url] {
      const QByteArray target = url.path(QUrl::FullyEncoded).toUtf8() + "?" + url.query(QUrl::FullyEncoded).toUtf8();
      socket.write("GET " + target + " HTTP/1.1\r\nHost: " + url.host().toUtf8() +
                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { Read(); });
    socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
  }
  void Read() {
    const QByteArray got = socket.readAll();
    in.append(got.constData(), static_cast<std::size_t>(got.size()));
    if (!upgraded) {
      const std::size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) return;
      agreed = in.compare(0, 12, "HTTP/1.1 101") == 0 && in.substr(0, end).find("permessage-deflate") != std::string::npos;
      upgraded = true;
      in.erase(0, end + 4);
    }
    for (;;) {
      vantrik::WsFrame f;
      const long used = vantrik::ReadFrame(in, 16 << 20, false, &f, agreed);
      if (used == vantrik::kFrameMore) return;
      if (used < 0) {
        ++broken;
        socket.abort();
        return;
      }
      in.erase(0, static_cast<std::size_t>(used));
      if (f.opcode != vantrik::kWsText) continue;
      std::string message = f.payload;
      if (f.compressed && !vantrik::InflateMessage(f.payload, 16 << 20, &message)) ++broken;
      if (messages++ == 0) {
        firstWire = used;
        firstPlain = static_cast<qint64>(message.size());
      } else {
        wire += used;
        plain += static_cast<qint64>(message.size());
      }
    }
  }
};

double Percentile(std::vector<qint64> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))]);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: board_viewers WS_URL N SECONDS\n");
    return 2;
  }
  const QUrl url(QString::fromLocal8Bit(argv[1]));
  const int n = std::atoi(argv[2]);
  const int seconds = std::atoi(argv[3]);

  struct Seen {
    qint64 changed = 0;
    int viewers = 0;
    qint64 last = 0;
  };
  std::map<qint64, Seen> bySeq;
  std::vector<qint64> each;  // change to one viewer, ms
  qint64 bytes = 0, changeBytes = 0, messages = 0;  // changeBytes: without the first message
  int connected = 0, closed = 0;
  std::vector<std::unique_ptr<QWebSocket>> viewers;
  DeflateViewer deflate;
  if (n > 0) deflate.Open(url);
  for (int i = 1; i < n; ++i) {
    auto ws = std::make_unique<QWebSocket>();
    ws->setMaxAllowedIncomingMessageSize(8 * 1024 * 1024);
    QObject::connect(ws.get(), &QWebSocket::connected, [&] { ++connected; });
    QObject::connect(ws.get(), &QWebSocket::disconnected, [&] { ++closed; });
    QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [&](const QString& m) {
      const qint64 now = QDateTime::currentMSecsSinceEpoch();
      ++messages;
      bytes += WireBytes(m);
      const qint64 changed = Field(m, QLatin1String("\"changed\":"));
      if (changed == 0) return;  // the full state
      changeBytes += WireBytes(m);
      const qint64 seq = Field(m, QLatin1String("\"seq\":"));
      Seen& s = bySeq[seq];
      s.changed = changed;
      ++s.viewers;
      s.last = std::max(s.last, now);
      each.push_back(now - changed);
    });
    ws->open(url);
    viewers.push_back(std::move(ws));
  }
  QTimer::singleShot(seconds * 1000, [&] {
    std::vector<qint64> toLast;
    for (const auto& [seq, s] : bySeq) {
      if (s.viewers == connected && s.viewers > 0) toLast.push_back(s.last - s.changed);
    }
    const bool deflateOn = deflate.agreed && deflate.socket.state() == QAbstractSocket::ConnectedState;
    const double per = connected > 0 ? 1024.0 * connected * seconds : 1.0;
    std::printf("board viewers: %d asked, %d connected, %d dropped; %lld messages; per viewer and second %.2f kB of "
                "changes (goal <= 5), %.2f kB with the full state first\n",
                n, connected + (deflateOn ? 1 : 0), closed + (deflate.agreed && !deflateOn ? 1 : 0),
                static_cast<long long>(messages), static_cast<double>(changeBytes) / per, static_cast<double>(bytes) / per);
    std::printf("compressed viewer (permessage-deflate %s): full state %.1f kB on the wire, %.1f kB inflated (goal <= 60); "
                "changes %.2f kB/s on the wire, %.2f kB/s inflated; %lld broken\n",
                deflate.agreed ? "agreed" : "NOT agreed", static_cast<double>(deflate.firstWire) / 1024.0,
                static_cast<double>(deflate.firstPlain) / 1024.0, static_cast<double>(deflate.wire) / 1024.0 / seconds,
                static_cast<double>(deflate.plain) / 1024.0 / seconds, static_cast<long long>(deflate.broken));
    std::printf("change to a viewer: median %.0f ms, p95 %.0f ms, p99 %.0f ms over %zu deliveries (goal: to the last "
                "viewer, median < 100 ms)\n",
                Percentile(each, 0.5), Percentile(each, 0.95), Percentile(each, 0.99), each.size());
    std::printf("change to the last viewer: median %.0f ms, max %.0f ms over %zu changes\n", Percentile(toLast, 0.5),
                toLast.empty() ? 0.0 : static_cast<double>(*std::max_element(toLast.begin(), toLast.end())), toLast.size());
    std::fflush(stdout);
    app.quit();
  });
  return app.exec();
}
