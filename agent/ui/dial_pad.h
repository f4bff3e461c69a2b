// The dial pad: twelve keys, 1 to 9, *, 0, #. A key press says which digit; the window sends
// it as a tone during a call and types it into the number otherwise.
#pragma once

#include <QWidget>

namespace desk {

class DialPad : public QWidget {
  Q_OBJECT
 public:
  explicit DialPad(QWidget* parent = nullptr);

 signals:
  void digit(QChar key);
};

}  // namespace desk
