// Runs the Qt event loop of the test's thread until `done()` holds or `ms` milliseconds have
// passed; whether it held. Shared by the board's tests, which wait on servers and browsers.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vantrik {

template <typename Pred>
bool RunUntil(Pred done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace vantrik
