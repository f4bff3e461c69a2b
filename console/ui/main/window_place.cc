#include "ui/main/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "settings/app_texts.h"
#include "settings/reg_util.h"

namespace vantrik {
namespace {

constexpr int kStored = 1;
constexpr int kMaximised = 2;

}  // namespace

WindowPlace LoadWindowPlace() {
  WindowPlace p;
  const int state = RegReadInteger(kMonitorKey, "WinState");
  p.stored = (state & kStored) != 0;
  if (!p.stored) return p;
  p.maximised = (state & kMaximised) != 0;
  p.normal = QRect(RegReadInteger(kMonitorKey, "WinLeft"), RegReadInteger(kMonitorKey, "WinTop"),
                   RegReadInteger(kMonitorKey, "WinWidth"), RegReadInteger(kMonitorKey, "WinHeight"));
  return p;
}

void SaveWindowPlace(const QWidget& window) {
  // A maximised window's own geometry is the screen's; what it returns to is the normal one.
  // A window that opened maximised where no window manager acts knows no other than the
  // screen's: the normal place stored before is kept then.
  const bool maximised = window.isMaximized() || window.isFullScreen();
  const QRect r = maximised ? window.normalGeometry() : window.geometry();
  if (r.isValid() && !(maximised && r == window.geometry())) {
    RegWriteInteger(kMonitorKey, "WinLeft", r.x());
    RegWriteInteger(kMonitorKey, "WinTop", r.y());
    RegWriteInteger(kMonitorKey, "WinWidth", r.width());
    RegWriteInteger(kMonitorKey, "WinHeight", r.height());
  }
  RegWriteInteger(kMonitorKey, "WinState", kStored | (window.isMaximized() ? kMaximised : 0));
}

QRect FitWindowPlace(const WindowPlace& place, QSize design, const QRect& available) {
  QRect r;
  if (place.stored && place.normal.width() > 0 && place.normal.height() > 0) {
    r = place.normal;
  } else {
    const QSize share(static_cast<int>(available.width() * kFirstShare), static_cast<int>(available.height() * kFirstShare));
    r = QRect(QPoint(0, 0), design.expandedTo(share));
    r.moveCenter(available.center());
  }
  // A stored place from a larger screen, or one since unplugged, is brought onto this one.
  r.setWidth(std::min(r.width(), available.width()));
  r.setHeight(std::min(r.height(), available.height()));
  r.moveLeft(std::clamp(r.left(), available.left(), available.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), available.top(), available.bottom() + 1 - r.height()));
  return r;
}

void ShowWindowAsLeft(QWidget* window, QSize design) {
  const WindowPlace place = LoadWindowPlace();
  QScreen* screen = place.stored ? QGuiApplication::screenAt(place.normal.center()) : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), design);
  const QRect r = FitWindowPlace(place, design, available);
  window->resize(r.size());
  window->move(r.topLeft());
  if (place.maximised) {
    // The normal geometry is taken as the window is maximised; then the screen's area, for
    // displays where no window manager acts on the request.
    window->showMaximized();
    window->setGeometry(available);
  } else {
    window->show();
  }
  // A frame the window manager adds must not push the window past the screen's edge.
  const QRect frame = window->frameGeometry();
  if (!place.maximised && !available.contains(frame)) {
    const QSize extra = frame.size() - window->size();
    window->resize(r.size() - extra);
    window->move(r.topLeft());
  }
}

}  // namespace vantrik
