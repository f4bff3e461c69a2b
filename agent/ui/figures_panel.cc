/*
 * Shows the agent's day figures as bold labels: answered, missed and outbound counts, total and
 * average talk time, and time per not-ready reason. The constructor makes one label per
 * kNotReadyReasons entry, keyed by code in reasons_. ShowFigures fills them from a DayFigures, and
 * ShowUnavailable puts a dash in each value.
 */
#include "ui/figures_panel.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "session/desk_session.h"
#include "ui/state_badge.h"

namespace desk {
namespace {

// Integer division drops the milliseconds, and hours do not wrap at 24: 90061000 ms gives
// 25:01:01.
QString Hms(std::int64_t ms) {
  const std::int64_t s = ms / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QChar('0'))
      .arg(s / 60 % 60, 2, 10, QChar('0'))
      .arg(s % 60, 2, 10, QChar('0'));
}

// Each value starts as a dash and is plain text, so it is never read as markup.
QLabel* Value(QWidget* parent, const char* name) {
  auto* l = new QLabel(QStringLiteral("-"), parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

}  // namespace

FiguresPanel::FiguresPanel(QWidget* parent) : QWidget(parent) {
  auto* box = new QVBoxLayout(this);
  since_ = new QLabel(this);
  since_->setObjectName("figuresSince");
  since_->setTextFormat(Qt::PlainText);
  box->addWidget(since_);
  auto* form = new QFormLayout();
  answered_ = Value(this, "figAnswered");
  missed_ = Value(this, "figMissed");
  outbound_ = Value(this, "figOutbound");
  talk_ = Value(this, "figTalk");
  average_ = Value(this, "figAverage");
  form->addRow(QStringLiteral("받은 전화"), answered_);
  form->addRow(QStringLiteral("놓친 전화"), missed_);
  form->addRow(QStringLiteral("건 전화"), outbound_);
  form->addRow(QStringLiteral("총 통화시간"), talk_);
  form->addRow(QStringLiteral("평균 통화시간"), average_);
  box->addLayout(form);
  box->addWidget(new QLabel(QStringLiteral("이석 사유별 시간"), this));
  auto* reasons = new QFormLayout();
  for (const StateChoice& r : kNotReadyReasons) {
    QLabel* value = Value(this, "");
    // Reason labels are renamed by code, and the panel's own font undoes the bold from Value.
    value->setObjectName(QStringLiteral("figReason_%1").arg(r.code));
    value->setFont(font());
    reasons->addRow(QString::fromUtf8(r.utf8), value);
    reasons_[r.code] = value;
  }
  box->addLayout(reasons);
  otherReasons_ = new QLabel(this);
  otherReasons_->setObjectName("figReasonsOther");
  otherReasons_->setTextFormat(Qt::PlainText);
  box->addWidget(otherReasons_);
  box->addStretch(1);
}

void FiguresPanel::ShowFigures(const DayFigures& f, std::int64_t dayStartMs) {
  since_->setText(QStringLiteral("오늘의 내 실적 (%1부터)")
                      .arg(QDateTime::fromMSecsSinceEpoch(dayStartMs).toString("MM-dd HH:mm")));
  answered_->setText(QString::number(f.answered));
  missed_->setText(QString::number(f.missed));
  // Missed calls are red only when there is at least one; an empty style sheet restores the
  // default.
  missed_->setStyleSheet(f.missed > 0 ? "color: #c62828" : "");
  outbound_->setText(QString::number(f.outbound));
  talk_->setText(Hms(f.talkMs));
  average_->setText(Hms(f.AverageTalkMs()));
  for (auto& [code, label] : reasons_) {
    const auto it = f.notReadyMs.find(code);
    // A listed reason with no recorded time shows 00:00:00 instead of its previous value.
    label->setText(Hms(it != f.notReadyMs.end() ? it->second : 0));
  }
  // Recorded codes outside the fixed list go on one line as name and time pairs; with none, the
  // line is empty.
  QStringList others;
  for (const auto& [code, ms] : f.notReadyMs)
    if (reasons_.count(code) == 0) others << QStringLiteral("%1 %2").arg(StateText(code), Hms(ms));
  otherReasons_->setText(others.join(QStringLiteral(" · ")));
}

void FiguresPanel::ShowUnavailable(const QString& why) {
  since_->setText(QStringLiteral("통화 이력이 없어 실적을 셀 수 없습니다: ") + why);
  for (QLabel* l : {answered_, missed_, outbound_, talk_, average_}) l->setText(QStringLiteral("-"));
  for (auto& [code, label] : reasons_) label->setText(QStringLiteral("-"));
  otherReasons_->clear();
}

}  // namespace desk
