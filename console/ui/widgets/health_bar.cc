/*
 * Builds the status bar's indicators, one rich-text label per health source in HealthSource order,
 * and on each Refresh rewrites every label's coloured dot, source name and last-good time from the
 * board. Each tooltip adds the level word and, when there are any, the failures in a row.
 */
#include "ui/widgets/health_bar.h"

#include <QLabel>

#include "clock.h"
#include "supervision/health_text.h"

namespace vantrik {
namespace {

// One name per source, indexed by the HealthSource value.
const char* const kObjectNames[kHealthSources] = {"lHealthCti", "lHealthIvr", "lHealthDb", "lHealthSession"};

}  // namespace

QLabel* MakeStaleBanner(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QStringLiteral("lStaleBanner"));
  l->setStyleSheet(QStringLiteral("QLabel { background: #8E0000; color: white; font-weight: bold; padding: 3px; }"));
  // Stays hidden until its owner shows it.
  l->setVisible(false);
  return l;
}

QString HealthTime(std::time_t at, std::time_t now) { return QString::fromUtf8(HealthTimeText(at, now)); }

HealthBar::HealthBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("sbHealth"));
  setSizeGripEnabled(false);
  for (int i = 0; i < kHealthSources; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(kObjectNames[i]));
    // Rich text so that the span can colour the dot alone.
    l->setTextFormat(Qt::RichText);
    l->setContentsMargins(6, 0, 6, 0);
    addWidget(l);
    indicators[static_cast<std::size_t>(i)] = l;
  }
}

void HealthBar::Refresh(const HealthBoard& board) {
  // One clock reading for all sources, so every time is judged against the same instant.
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < kHealthSources; ++i) {
    const auto source = static_cast<HealthSource>(i);
    const SourceHealth& h = board.Get(source);
    const HealthLevel level = board.Level(source);
    QLabel* l = indicators[static_cast<std::size_t>(i)];
    const QString name = QString::fromUtf8(HealthSourceName(source));
    l->setText(QStringLiteral("<span style='color:%1'>&#9679;</span> %2 %3")
                   .arg(QString::fromLatin1(HealthLevelColour(level)), name, HealthTime(h.lastGood, now)));
    QString tip = QString::fromUtf8("%1: %2, 마지막 정상 응답 %3")
                      .arg(name, QString::fromUtf8(HealthLevelWord(level)), HealthTime(h.lastGood, now));
    // The failure count is appended only while failures are running.
    if (h.failuresInRow > 0) tip += QString::fromUtf8(", 연속 실패 %1회").arg(h.failuresInRow);
    l->setToolTip(tip);
    // The level also kept as an int property on the label.
    l->setProperty("level", static_cast<int>(level));
  }
}

}  // namespace vantrik
