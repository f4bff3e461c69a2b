// The session's input between two ticks of timer 1. Timer 1 alone would leave a server event
// waiting for up to a period; instead the control's window watches the connection, and input
// on it runs the tick's dispatcher round at once. Only that round: the tick counters, the
// periodic queries and onInitializeEvent stay the timer's, so their cadence is the timer's.
//
// The order of events does not change: the round is the one the tick runs, on the same
// thread, and what it reads goes to the same queue of posted messages, behind whatever was
// posted before it. One reader takes the connection's messages in the order they came, and
// the host is handed them in that order.
//
// The watch starts with the tick that begins the periodic dispatch, so nothing reaches the
// host ahead of onInitializeEvent that the timer would not have brought in. It follows the
// connection: every tick and every new connection watches the current descriptor again, and
// a lost or closed connection is given up before the library closes it.
#include "cti_bridge.h"

void CCTILogic::WatchSession() {
  if (m_bFirstTick || m_pCtrl == nullptr) return;
  const int nFd = CTIClient_Descriptor(this);
  if (m_nWatchedFd >= 0 && m_nWatchedFd != nFd) UnwatchSession();
  if (nFd >= 0) m_nWatchedFd = m_pCtrl->WatchSocket(nFd, WM_CTI_SESSION_INPUT) ? nFd : -1;
}

void CCTILogic::UnwatchSession() {
  if (m_nWatchedFd < 0) return;
  m_pCtrl->UnwatchSocket(m_nWatchedFd);
  m_nWatchedFd = -1;
}

void CCTILogic::OnSessionInput(std::uint32_t uMsg, std::uint32_t wParam) {
  // Input of a connection that has been replaced since: the new one has its own watch.
  if (uMsg == WM_CTI_SESSION_INPUT && static_cast<int>(wParam) != m_nWatchedFd) return;
  const int nRound = CTIClient_Dispatch(this);
  if (nRound == RPC_OK) {
    // A round hands on one message, and more may have come with it than the connection now
    // shows: one more round, through the queue, so the host's own work goes in between.
    Post(WM_CTI_SESSION_MORE, 0, 0);
  } else if (uMsg == WM_CTI_SESSION_MORE) {
    WatchSession();  // all taken: the next input wakes the window again
  }
  // Otherwise the window woke for input the round could not take (a failed connection, or
  // out-of-band data): watching it again now would wake the window at once, over and over.
  // The next tick watches it again.
}
