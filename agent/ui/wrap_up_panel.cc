#include "ui/wrap_up_panel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace desk {

WrapUpPanel::WrapUpPanel(QAction* finish, QWidget* parent) : QGroupBox(QStringLiteral("후처리"), parent) {
  setObjectName("wrapUp");
  auto* box = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  auto* codeLabel = new QLabel(QStringLiteral("처리 코드(&W)"), this);
  code_ = new QComboBox(this);
  code_->setObjectName("wrapUpCode");
  code_->setAccessibleName(QStringLiteral("처리 코드"));
  codeLabel->setBuddy(code_);
  time_ = new QLabel(this);
  time_->setObjectName("wrapUpTime");
  time_->setTextFormat(Qt::PlainText);
  row->addWidget(codeLabel);
  row->addWidget(code_, 1);
  row->addWidget(time_);
  box->addLayout(row);
  note_ = new QPlainTextEdit(this);
  note_->setObjectName("wrapUpNote");
  note_->setAccessibleName(QStringLiteral("상담 메모"));
  note_->setPlaceholderText(QStringLiteral("상담 메모"));
  note_->setTabChangesFocus(true);
  note_->setMaximumHeight(64);
  box->addWidget(note_);
  auto* done = new QPushButton(this);
  done->setObjectName("finishWrapUpButton");
  auto mirror = [done, finish] {
    const QString keys = finish->shortcut().toString(QKeySequence::NativeText);
    done->setText(finish->text() + " (" + keys + ")");
    done->setAccessibleName(finish->text());
    done->setEnabled(finish->isEnabled());
  };
  connect(finish, &QAction::changed, done, mirror);
  connect(done, &QPushButton::clicked, finish, &QAction::trigger);
  mirror();
  box->addWidget(done, 0, Qt::AlignRight);

  auto tell = [this] { emit edited(code(), note()); };
  connect(code_, &QComboBox::currentIndexChanged, this, tell);
  connect(note_, &QPlainTextEdit::textChanged, this, [this, tell] {
    // A note is a few lines; a paste of a whole document is cut where the panel keeps it.
    if (note_->toPlainText().size() > kMaxNoteChars) {
      QTextCursor c = note_->textCursor();
      note_->setPlainText(note_->toPlainText().left(kMaxNoteChars));
      c.movePosition(QTextCursor::End);
      note_->setTextCursor(c);
      return;
    }
    tell();
  });
}

void WrapUpPanel::SetCodes(const std::vector<std::string>& utf8Codes) {
  code_->clear();
  code_->addItem(QStringLiteral("(선택 안 함)"));
  for (const std::string& c : utf8Codes) code_->addItem(QString::fromStdString(c));
}

void WrapUpPanel::Show(bool open, qint64 leftMs) {
  if (isEnabled() != open) setEnabled(open);
  const QString time = leftMs >= 0 ? QStringLiteral("후처리 시간 %1초 남음 · F5 대기").arg((leftMs + 999) / 1000) : QString();
  if (time_->text() != time) time_->setText(time);
}

void WrapUpPanel::Reset() {
  if (code_->currentIndex() != 0) code_->setCurrentIndex(0);
  if (!note_->toPlainText().isEmpty()) note_->clear();
}

QString WrapUpPanel::code() const { return code_->currentIndex() > 0 ? code_->currentText() : QString(); }
QString WrapUpPanel::note() const { return note_->toPlainText(); }

}  // namespace desk
