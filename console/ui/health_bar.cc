/*
 * Shows the health of the four polled sources as coloured dot indicators in a status bar, and
 * supplies the red stale banner and the time format both use. Refresh reads each source's last
 * good time, failure count and level from a HealthBoard and rewrites every indicator's text,
 * tooltip and level property.
 */
#include "ui/health_bar.h"

#include <QLabel>

#include "clock.h"

namespace vantrik {
namespace {

// Both tables are indexed by the HealthSource value, so their order must follow that enumeration.
const char* const kNames[kHealthSources] = {"CTI 채널", "IVR 채널", "DB", "CTI 서버"};
const char* const kObjectNames[kHealthSources] = {"lHealthCti", "lHealthIvr", "lHealthDb", "lHealthSession"};

QString Colour(HealthLevel level) {
  switch (level) {
    case HealthLevel::kGreen: return QStringLiteral("#2E7D32");
    case HealthLevel::kAmber: return QStringLiteral("#F9A825");
    case HealthLevel::kRed: return QStringLiteral("#C62828");
    case HealthLevel::kIdle: break;
  }
  // kIdle, and any value outside the enumeration, fall through to grey.
  return QStringLiteral("#9E9E9E");
}

QString Words(HealthLevel level) {
  switch (level) {
    case HealthLevel::kGreen: return QString::fromUtf8("정상");
    case HealthLevel::kAmber: return QString::fromUtf8("지연");
    case HealthLevel::kRed: return QString::fromUtf8("끊김");
    case HealthLevel::kIdle: break;
  }
  return QString::fromUtf8("대기");
}

}  // namespace

QLabel* MakeStaleBanner(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QStringLiteral("lStaleBanner"));
  l->setStyleSheet(QStringLiteral("QLabel { background: #8E0000; color: white; font-weight: bold; padding: 3px; }"));
  l->setVisible(false);
  return l;
}

QString HealthTime(std::time_t at, std::time_t now) {
  // A time of 0 means no good reply yet and shows as "-". A time on the same local calendar day as
  // now shows hours, minutes and seconds; an older one shows month, day, hours and minutes.
  if (at == 0) return QStringLiteral("-");
  struct tm a, n;
  localtime_r(&at, &a);
  localtime_r(&now, &n);
  char buf[32];
  if (a.tm_year == n.tm_year && a.tm_yday == n.tm_yday) std::strftime(buf, sizeof buf, "%H:%M:%S", &a);
  else std::strftime(buf, sizeof buf, "%m-%d %H:%M", &a);
  return QString::fromLatin1(buf);
}

HealthBar::HealthBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("sbHealth"));
  setSizeGripEnabled(false);
  for (int i = 0; i < kHealthSources; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(kObjectNames[i]));
    // Rich text lets the dot carry its own colour in a span.
    l->setTextFormat(Qt::RichText);
    l->setContentsMargins(6, 0, 6, 0);
    addWidget(l);
    indicators[static_cast<std::size_t>(i)] = l;
  }
}

void HealthBar::Refresh(const HealthBoard& board) {
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < kHealthSources; ++i) {
    const auto source = static_cast<HealthSource>(i);
    const SourceHealth& h = board.Get(source);
    const HealthLevel level = board.Level(source);
    QLabel* l = indicators[static_cast<std::size_t>(i)];
    l->setText(QStringLiteral("<span style='color:%1'>&#9679;</span> %2 %3")
                   .arg(Colour(level), QString::fromUtf8(kNames[i]), HealthTime(h.lastGood, now)));
    QString tip = QString::fromUtf8("%1: %2, 마지막 정상 응답 %3")
                      .arg(QString::fromUtf8(kNames[i]), Words(level), HealthTime(h.lastGood, now));
    // The failure count goes into the tooltip only while at least one failure is in a row.
    if (h.failuresInRow > 0) tip += QString::fromUtf8(", 연속 실패 %1회").arg(h.failuresInRow);
    l->setToolTip(tip);
    l->setProperty("level", static_cast<int>(level));
  }
}

}  // namespace vantrik
