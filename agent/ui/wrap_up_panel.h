// The wrap-up of a call: a code from the desk's settings and a free note, written during the
// call or after it, and the time left of the wrap-up time when one runs. The panel holds only
// what is typed; the session keeps it with the call (DeskSession::EditWrapUp).
#pragma once

#include <QGroupBox>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

namespace desk {

class WrapUpPanel : public QGroupBox {
  Q_OBJECT
 public:
  static constexpr int kMaxNoteChars = 1000;

  // `finish` is the window's action that closes the wrap-up; its button sits here.
  WrapUpPanel(QAction* finish, QWidget* parent = nullptr);

  void SetCodes(const std::vector<std::string>& utf8Codes);
  // Open while a call is up or has ended; `leftMs` >= 0 while a wrap-up time runs.
  void Show(bool open, qint64 leftMs);
  // Empties the code and the note for the next call.
  void Reset();
  QString code() const;
  QString note() const;

 signals:
  void edited(const QString& code, const QString& note);

 private:
  QComboBox* code_;
  QLineEdit* note_;
  QLabel* time_;
};

}  // namespace desk
