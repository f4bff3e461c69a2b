/*
 * Builds the wrap-up group box from a code combo, a note field capped at kMaxNoteChars, a time
 * label, and a button that stands in for the window's finish action. Any change to the code or the
 * note emits edited with both values, so the listener always gets the whole pair. Show enables the
 * panel and writes the time left. Reset returns both inputs to empty for the next call.
 */
#include "ui/wrap_up_panel.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace desk {

WrapUpPanel::WrapUpPanel(QAction* finish, QWidget* parent) : QGroupBox(QStringLiteral("후처리"), parent) {
  setObjectName("wrapUp");
  // Two rows, so the panel costs the window little height: the code and the time left, then
  // the note and the button that closes the wrap-up.
  auto* grid = new QGridLayout(this);
  auto* codeLabel = new QLabel(QStringLiteral("처리 코드(&W)"), this);
  code_ = new QComboBox(this);
  code_->setObjectName("wrapUpCode");
  code_->setAccessibleName(QStringLiteral("처리 코드"));
  codeLabel->setBuddy(code_);
  time_ = new QLabel(this);
  time_->setObjectName("wrapUpTime");
  time_->setTextFormat(Qt::PlainText);
  auto* noteLabel = new QLabel(QStringLiteral("메모(&M)"), this);
  note_ = new QLineEdit(this);
  note_->setObjectName("wrapUpNote");
  note_->setAccessibleName(QStringLiteral("상담 메모"));
  note_->setPlaceholderText(QStringLiteral("상담 메모"));
  note_->setMaxLength(kMaxNoteChars);
  noteLabel->setBuddy(note_);
  auto* done = new QPushButton(this);
  done->setObjectName("finishWrapUpButton");
  // Copies the action's text, shortcut, accessible name and enabled state onto the button. It runs
  // on each change of the action and once below, so the button stays in step with the action from
  // the start.
  auto mirror = [done, finish] {
    const QString keys = finish->shortcut().toString(QKeySequence::NativeText);
    done->setText(finish->text() + " (" + keys + ")");
    done->setAccessibleName(finish->text());
    done->setEnabled(finish->isEnabled());
  };
  connect(finish, &QAction::changed, done, mirror);
  connect(done, &QPushButton::clicked, finish, &QAction::trigger);
  mirror();
  grid->addWidget(codeLabel, 0, 0);
  grid->addWidget(code_, 0, 1);
  grid->addWidget(time_, 0, 2);
  grid->addWidget(noteLabel, 1, 0);
  grid->addWidget(note_, 1, 1);
  grid->addWidget(done, 1, 2);
  grid->setColumnStretch(1, 1);

  auto tell = [this] { emit edited(code(), note()); };
  connect(code_, &QComboBox::currentIndexChanged, this, tell);
  connect(note_, &QLineEdit::textChanged, this, tell);
}

void WrapUpPanel::SetCodes(const std::vector<std::string>& utf8Codes) {
  code_->clear();
  // Index 0 is the no-choice entry. code() reports an empty string for it, and Reset returns to
  // it.
  code_->addItem(QStringLiteral("(선택 안 함)"));
  for (const std::string& c : utf8Codes) code_->addItem(QString::fromStdString(c));
}

void WrapUpPanel::Show(bool open, qint64 leftMs) {
  if (isEnabled() != open) setEnabled(open);
  // Whole seconds rounded up: 1 ms or 1000 ms shows 1, and 1001 ms shows 2. A negative value
  // clears the text.
  const QString time = leftMs >= 0 ? QStringLiteral("후처리 시간 %1초 남음 · F5 대기").arg((leftMs + 999) / 1000) : QString();
  if (time_->text() != time) time_->setText(time);
}

void WrapUpPanel::Reset() {
  if (code_->currentIndex() != 0) code_->setCurrentIndex(0);
  if (!note_->text().isEmpty()) note_->clear();
}

QString WrapUpPanel::code() const { return code_->currentIndex() > 0 ? code_->currentText() : QString(); }
QString WrapUpPanel::note() const { return note_->text(); }

}  // namespace desk
