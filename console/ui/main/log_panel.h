// The main window's right-hand log panel: the list the operation log inserts its lines into
// (hidden in the console's layout; the lines go to it all the same) and the log itself.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QListWidget;

namespace vantrik {

class OperationLog;

class LogPanel : public QWidget {
  Q_OBJECT
 public:
  explicit LogPanel(QWidget* parent);
  ~LogPanel() override;

  // One line (CP949) into the day's file and the top of the list.
  void ShowLogView(int level, const std::string& cp949);

  QListWidget* ListBox1;

 private:
  std::unique_ptr<OperationLog> log_;
};

}  // namespace vantrik
