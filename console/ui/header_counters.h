// The main window's header: the three agent counters (waiting customers, ready agents,
// logged-in agents) and today's four call counters, each a caption panel holding a value
// panel. The panels carry the names the main window's handlers have always used.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace vdb {
struct CallStats;
}

namespace vantrik {

class HeaderCounters : public QWidget {
  Q_OBJECT
 public:
  explicit HeaderCounters(QWidget* parent);

  // The caption panels in their colour pairs (applied once, at first showing).
  void ApplyColours();
  // The agent counters from the console state; the queue box is red while customers wait.
  void ShowAgentCounters();
  void ShowCallStats(const vdb::CallStats& stats);

  QFrame *Panel_pNumOfQueue, *Panel_pNumOfReady, *Panel_pNumOfLogin;
  QFrame *panel_TotCall, *panel_Inbound, *panel_Outbound, *panel_MissCall;
  QLabel *pNumOfQueue, *pNumOfReady, *pNumOfLogin;
  QLabel *pTotCall, *pConnectCall, *pOutbound, *pMissCall;
};

}  // namespace vantrik
