// One call as the desk keeps it once it has left the panel: a ring nobody took, or a call in
// or out with its times and its wrap-up. The session keeps them for the day it runs; texts
// from the server stay the control's CP949 bytes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace desk {

enum class CallDirection { kInbound, kOutbound };

struct CallRecord {
  QDateTime began;  // the ring, or the call when no ring came before it
  CallDirection direction = CallDirection::kInbound;
  QByteArray callId;               // empty when the server never said it
  QByteArray number;               // the number dialled, for a call out
  QByteArray ani, dnis;            // the caller's number and the number dialled, of the ring
  std::vector<QByteArray> fields;  // the caller's data of the ring
  bool answered = false;           // false: a missed ring
  qint64 talkMs = 0;               // from the answer to the end, holds included
  qint64 holdMs = 0;
  QString wrapUpCode;  // as the settings name it
  QString note;
  qint64 historyId = 0;  // its row in the call history, once written (0: not written)
};

}  // namespace desk
