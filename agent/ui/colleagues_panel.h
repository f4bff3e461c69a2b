// The colleagues to transfer to and the queue: the agent list (ID, name, group, extension,
// state) refreshed on request, a double click or Enter picking a colleague's extension as the
// transfer target; above it the queue figures the status queries keep current.
#pragma once

#include <QWidget>
#include <vector>

#include "session/desk_session.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace desk {

class ColleaguesPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ColleaguesPanel(QWidget* parent = nullptr);

  void ShowColleagues(const std::vector<Colleague>& list);
  void ShowQueue(const QueueFigures& figures);
  void SetSignedIn(bool signedIn);

 signals:
  void refreshAsked();
  void targetPicked(const QString& extension);

 private:
  QLabel* waiting_;
  QLabel* ready_;
  QLabel* loggedIn_;
  QTableWidget* table_;
  QPushButton* refresh_;
};

}  // namespace desk
