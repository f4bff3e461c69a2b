/*
 * Builds the twelve-key pad as a three-column grid of buttons; clicking a key emits digit with
 * that character.
 */
#include "ui/dial_pad.h"

#include <QGridLayout>
#include <QPushButton>

namespace desk {

DialPad::DialPad(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(3);
  const QString keys = QStringLiteral("123456789*0#");
  for (int i = 0; i < keys.size(); ++i) {
    const QChar key = keys.at(i);
    auto* b = new QPushButton(QString(key), this);
    // Object names use star and hash in place of * and #; digits keep their own character.
    b->setObjectName(QStringLiteral("dialKey_") + (key == '*' ? QStringLiteral("star") : key == '#' ? QStringLiteral("hash") : QString(key)));
    // Reached with Tab; typed digits reach the pad through the window's keys wherever the focus is.
    b->setFocusPolicy(Qt::TabFocus);
    b->setAccessibleName(QStringLiteral("다이얼 ") +
                         (key == '*' ? QStringLiteral("별표") : key == '#' ? QStringLiteral("우물 정자") : QString(key)));
    b->setMinimumSize(40, 30);
    connect(b, &QPushButton::clicked, this, [this, key] { emit digit(key); });
    // The key's index gives its cell: i=10, the 0 key, lands at row 3, column 1.
    grid->addWidget(b, i / 3, i % 3);
  }
}

}  // namespace desk
