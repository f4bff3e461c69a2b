// The agent's call history in the desk: today's calls first (newest on top), missed rings
// marked, a search box that narrows the list as one types (number, call ID, caller's data,
// wrap-up code, note), Enter or a double click on a call to dial its number again, and the
// note editable in place after the call. The panel shows what the session's history holds;
// without a history it says why.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "session/call_history.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace desk {

class HistoryPanel : public QWidget {
  Q_OBJECT
 public:
  // At most this many calls are listed; the search finds older ones among those read.
  static constexpr int kMaxRows = 500;

  explicit HistoryPanel(QWidget* parent = nullptr);

  // `calls` newest first; a call before `dayStartMs` shows its date.
  void ShowCalls(std::vector<HistoryCall> calls, std::int64_t dayStartMs);
  void ShowUnavailable(const QString& why);
  int shownRows() const;

 signals:
  void redial(const QString& number);
  void noteEdited(qint64 id, const QString& note);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fill();
  void PickRow(int row);

  QLineEdit* search_;
  QLabel* state_;
  QTableWidget* table_;
  std::vector<HistoryCall> calls_;
  std::int64_t dayStartMs_ = 0;
  bool filling_ = false;
};

// The number to dial again for a call: the caller's for a call in, the one dialled for a call out.
QString RedialNumber(const HistoryCall& call);

}  // namespace desk
