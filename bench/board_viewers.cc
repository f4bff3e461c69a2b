// Viewers of the web board for its bench: N WebSocket clients on one board, each reading
// every message, for SECONDS. Prints how many connected, the messages, their size, and how
// long a change took from the console applying it (the message's "changed", wall clock ms)
// to each viewer and to the last viewer of all.
//
//   board_viewers WS_URL N SECONDS
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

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
  qint64 bytes = 0, messages = 0;
  int connected = 0, closed = 0;
  std::vector<std::unique_ptr<QWebSocket>> viewers;
  for (int i = 0; i < n; ++i) {
    auto ws = std::make_unique<QWebSocket>();
    ws->setMaxAllowedIncomingMessageSize(8 * 1024 * 1024);
    QObject::connect(ws.get(), &QWebSocket::connected, [&] { ++connected; });
    QObject::connect(ws.get(), &QWebSocket::disconnected, [&] { ++closed; });
    QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [&](const QString& m) {
      const qint64 now = QDateTime::currentMSecsSinceEpoch();
      ++messages;
      bytes += m.size();
      const qint64 changed = Field(m, QLatin1String("\"changed\":"));
      if (changed == 0) return;  // the full state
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
    std::printf("board viewers: %d asked, %d connected, %d dropped; %lld messages, %.1f kB per viewer and second\n", n,
                connected, closed, static_cast<long long>(messages),
                connected > 0 ? static_cast<double>(bytes) / 1024.0 / connected / seconds : 0.0);
    std::printf("change to a viewer: median %.0f ms, p95 %.0f ms over %zu deliveries (goal: median < 200 ms)\n",
                Percentile(each, 0.5), Percentile(each, 0.95), each.size());
    std::printf("change to the last viewer: median %.0f ms, max %.0f ms over %zu changes\n", Percentile(toLast, 0.5),
                toLast.empty() ? 0.0 : static_cast<double>(*std::max_element(toLast.begin(), toLast.end())), toLast.size());
    std::fflush(stdout);
    app.quit();
  });
  return app.exec();
}
