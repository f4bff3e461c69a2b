// The colleagues to transfer to and the queue: the agent list (ID, name, group, extension,
// state) without the agent, sorted by state then name and narrowed by a filter as one types
// (colleague_list.h), refreshed on request and by the window while it is in front; a double
// click or Enter picking a colleague's extension as the transfer target; above it the queue
// figures the status queries keep current.
#pragma once

#include <QWidget>
#include <vector>

#include "session/desk_session.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace desk {

class ColleaguesPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ColleaguesPanel(QWidget* parent = nullptr);

  void ShowColleagues(const std::vector<Colleague>& list);
  // The signed-in agent, left out of the list.
  void SetSelf(const QByteArray& agentId);
  // The colleague of the last list whose extension is `extension` (nullptr: none).
  const Colleague* FindByExtension(const QString& extension) const;
  int shownRows() const;
  void ShowQueue(const QueueFigures& figures);
  void SetSignedIn(bool signedIn);

 signals:
  void refreshAsked();
  void targetPicked(const QString& extension);

 private:
  QLabel* waiting_;
  QLabel* ready_;
  QLabel* loggedIn_;
  void Fill();

  QTableWidget* table_;
  QPushButton* refresh_;
  QLineEdit* filter_;
  std::vector<Colleague> all_;
  QByteArray self_;
};

}  // namespace desk
