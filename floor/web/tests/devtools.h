// Headless Chromium driven over its DevTools protocol on loopback, for the board's browser
// tests and bench: start it, open a page, evaluate JavaScript in it, take a screenshot. Every
// wait spins the Qt event loop, so a console in the same process goes on serving meanwhile.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebSocket>
#include <functional>
#include <memory>

namespace vantrik {

class DevTools {
 public:
  DevTools() = default;
  ~DevTools();

  // Starts Chromium with a blank page whose viewport is `width` x `height` exactly; false with
  // *error on failure.
  bool Start(int width, int height, QString* error);
  // Loads `url` and waits for the load to end.
  bool Open(const QString& url);
  // The value of `expression` in the page (returned by value); undefined on failure.
  QJsonValue Eval(const QString& expression);
  // Evaluates `expression` until it is true or `ms` have passed.
  bool WaitFor(const QString& expression, int ms);
  // A PNG of the page as it is shown now.
  QByteArray Screenshot();
  // The JavaScript dialogs (alert, confirm, prompt) the page has tried to open.
  int Dialogs() const { return dialogs_; }

 private:
  QJsonObject Call(const QString& method, const QJsonObject& params = {}, int ms = 10000);

  QProcess browser_;
  QTemporaryDir profile_;
  std::unique_ptr<QWebSocket> page_;
  int nextId_ = 1;
  QJsonObject lastReply_;
  int replyFor_ = 0;
  int dialogs_ = 0;
  bool loaded_ = false;
};

}  // namespace vantrik
