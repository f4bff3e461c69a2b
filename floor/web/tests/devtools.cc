/*
 * Drives a headless Chromium over its DevTools protocol. Start launches it on a throwaway profile
 * and reads the debugging port from its stderr. It then asks the HTTP endpoint for the page's
 * WebSocket URL and connects. Call sends one numbered request and spins the event loop until the
 * socket's message handler stores the reply with that number in lastReply_. The same handler
 * counts dialogs and sets loaded_. Start must succeed before any other method, since they all use
 * page_.
 */
#include "web/tests/devtools.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include "web/tests/run_until.h"

namespace vantrik {

// The socket is aborted before the process is stopped. Chromium gets 5 s to exit after terminate,
// then it is killed and waited on again.
DevTools::~DevTools() {
  if (page_) page_->abort();
  if (browser_.state() != QProcess::NotRunning) {
    browser_.terminate();
    if (!browser_.waitForFinished(5000)) browser_.kill();
    browser_.waitForFinished(2000);
  }
}

bool DevTools::Start(int width, int height, QString* error) {
  browser_.setProgram(QStringLiteral("chromium"));
  browser_.setArguments({QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                         QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                         QStringLiteral("--disable-extensions"), QStringLiteral("--hide-scrollbars"),
                         QStringLiteral("--lang=ko-KR"), QStringLiteral("--remote-debugging-address=127.0.0.1"),
                         QStringLiteral("--remote-debugging-port=0"),
                         QStringLiteral("--user-data-dir=") + profile_.path(),
                         QStringLiteral("--window-size=%1,%2").arg(width).arg(height), QStringLiteral("about:blank")});
  browser_.start();
  if (!browser_.waitForStarted(10000)) {
    *error = QStringLiteral("chromium does not start: ") + browser_.errorString();
    return false;
  }
  // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/…"
  QByteArray err;
  // Port 0 lets Chromium pick a free port, which it reports on stderr. The stderr bytes are
  // gathered in err because the line may arrive in pieces. The wait ends early if the process
  // exits.
  int port = 0;
  const QRegularExpression re(QStringLiteral("DevTools listening on ws://127\\.0\\.0\\.1:(\\d+)/"));
  RunUntil([&] {
    err += browser_.readAllStandardError();
    const auto m = re.match(QString::fromUtf8(err));
    if (m.hasMatch()) port = m.captured(1).toInt();
    return port != 0 || browser_.state() == QProcess::NotRunning;
  }, 30000);
  if (port == 0) {
    *error = QStringLiteral("chromium gave no DevTools port: ") + QString::fromUtf8(err.right(2000));
    return false;
  }
  QNetworkAccessManager net;
  QString pageUrl;
  // Each attempt waits up to 5 s for /json/list, and the loop retries for up to 10 s. If several
  // targets are pages, the last one listed wins.
  RunUntil([&] {
    QNetworkReply* r = net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
    RunUntil([r] { return r->isFinished(); }, 5000);
    for (const QJsonValue& t : QJsonDocument::fromJson(r->readAll()).array()) {
      if (t[QStringLiteral("type")].toString() == QStringLiteral("page")) pageUrl = t[QStringLiteral("webSocketDebuggerUrl")].toString();
    }
    r->deleteLater();
    return !pageUrl.isEmpty();
  }, 10000);
  if (pageUrl.isEmpty()) {
    *error = QStringLiteral("chromium shows no page");
    return false;
  }
  // The limits are raised so a large reply, such as the base64 PNG from Screenshot, fits in one
  // message.
  page_ = std::make_unique<QWebSocket>();
  page_->setMaxAllowedIncomingMessageSize(256 * 1024 * 1024);
  page_->setMaxAllowedIncomingFrameSize(256 * 1024 * 1024);
  // Messages carrying a method are events. Any other message is taken as the reply only when its
  // id equals replyFor_. A reply arriving after its Call gave up is dropped, because replyFor_ has
  // moved on or is 0.
  QObject::connect(page_.get(), &QWebSocket::textMessageReceived, [this](const QString& text) {
    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString method = m[QStringLiteral("method")].toString();
    if (method == QStringLiteral("Page.javascriptDialogOpening")) {
      ++dialogs_;
      // Answered at once, so that a dialog never holds the page.
      page_->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), 999999},
          {QStringLiteral("method"), QStringLiteral("Page.handleJavaScriptDialog")},
          {QStringLiteral("params"), QJsonObject{{QStringLiteral("accept"), true}}}}).toJson(QJsonDocument::Compact)));
    } else if (method == QStringLiteral("Page.loadEventFired")) {
      loaded_ = true;
    } else if (m[QStringLiteral("id")].toInt() == replyFor_ && replyFor_ != 0) {
      lastReply_ = m;
      replyFor_ = 0;
    }
  });
  page_->open(QUrl(pageUrl));
  if (!RunUntil([this] { return page_->state() == QAbstractSocket::ConnectedState; }, 10000)) {
    *error = QStringLiteral("no DevTools connection: ") + page_->errorString();
    return false;
  }
  Call(QStringLiteral("Page.enable"));
  Call(QStringLiteral("Runtime.enable"));
  // The page gets the whole screen, as on a wall in kiosk mode: headless Chromium's window
  // keeps room for a browser's own bars (937 of 1080 lines) unless told otherwise.
  Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
       {{QStringLiteral("width"), width}, {QStringLiteral("height"), height},
        {QStringLiteral("deviceScaleFactor"), 1}, {QStringLiteral("mobile"), false}});
  return true;
}

// Only one request can be outstanding at a time. If no reply comes within `ms`, the result is an
// empty object. For example, the first Call sends id 1 and returns once {"id":1,...} arrives.
QJsonObject DevTools::Call(const QString& method, const QJsonObject& params, int ms) {
  const int id = nextId_++;
  replyFor_ = id;
  lastReply_ = QJsonObject();
  page_->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
      {QStringLiteral("method"), method}, {QStringLiteral("params"), params}}).toJson(QJsonDocument::Compact)));
  RunUntil([this] { return replyFor_ == 0; }, ms);
  return lastReply_;
}

bool DevTools::Open(const QString& url) {
  // loaded_ is cleared before navigating, so a load event from an earlier page does not end the
  // wait.
  loaded_ = false;
  Call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
  return RunUntil([this] { return loaded_; }, 20000);
}

QJsonValue DevTools::Eval(const QString& expression) {
  const QJsonObject r = Call(QStringLiteral("Runtime.evaluate"),
                             {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}});
  // The reply nests the value as result.result.value. If any level is missing, the result is an
  // undefined QJsonValue.
  return r[QStringLiteral("result")][QStringLiteral("result")][QStringLiteral("value")];
}

// The expression is polled about every 50 ms. Each Eval may itself wait up to 10 s, so the total
// can run past `ms`.
bool DevTools::WaitFor(const QString& expression, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (Eval(expression).toBool()) return true;
    RunUntil([] { return false; }, 50);
  }
  return false;
}

QByteArray DevTools::Screenshot() {
  const QJsonObject r = Call(QStringLiteral("Page.captureScreenshot"), {{QStringLiteral("format"), QStringLiteral("png")}}, 30000);
  // The image comes base64-encoded in result.data. A failed call gives an empty array.
  return QByteArray::fromBase64(r[QStringLiteral("result")][QStringLiteral("data")].toString().toLatin1());
}

}  // namespace vantrik
