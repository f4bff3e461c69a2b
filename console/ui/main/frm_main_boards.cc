// The main window's two boards: the full-screen wallboard (F11) and the web board, which
// reads the window's models whenever it builds a message.
#include <QLabel>
#include <ctime>

#include "settings/console_state.h"
#include "settings/text_cp949.h"
#include "ui/main/frm_main.h"
#include "ui/wallboard/wallboard_view.h"
#include "ui/widgets/fit_label.h"
#include "web/board_host.h"

namespace vantrik {

void TfrmZEPACTI_Mon::OpenWebBoard() {
  WebBoard::Hooks hooks;
  hooks.log = [this](const std::string& cp949) { ShowLogView(1, cp949); };
  hooks.message = [this](const QString& text) {
    if (showBoardMessage) showBoardMessage(text);
  };
  hooks.inputs = [this] {
    BoardInputs in;
    in.console = &Globals();
    in.agents = frmAgent_State != nullptr ? &frmAgent_State->AgentStates() : nullptr;
    in.health = &health;
    in.alarms = &alarms;
    in.trend = &trend;
    in.ctiCounts = ctiCounts;
    in.ivrCounts = ivrCounts;
    in.calls = callFigures;
    in.queueAlarm = queueAlarm_;
    in.now = std::time(nullptr);
    return in;
  };
  webBoard = WebBoard::Open(config_, hooks);
}

void TfrmZEPACTI_Mon::BoardChanged(int sections) {
  if (webBoard) webBoard->Changed(sections);
}

// The wallboard is made the first time it is asked for: most consoles never show one, and its
// grids and labels would cost memory all day.
void TfrmZEPACTI_Mon::ToggleWallboard() {
  if (wallboard == nullptr) {
    WallboardView::Sources sources;
    sources.trend = &trend;
    sources.alarms = &alarms;
    sources.health = &health;
    sources.agents = [this]() -> const AgentTable* {
      return frmAgent_State != nullptr ? &frmAgent_State->AgentStates() : nullptr;
    };
    sources.ivrRunning = [this] { return health.Level(HealthSource::kIvrPoll) != HealthLevel::kIdle; };
    sources.shown = [this](bool shown) { WallboardShown(shown); };
    wallboard = new WallboardView(sources);
  }
  if (wallboard->isVisible()) {
    wallboard->Leave();
    return;
  }
  wallboard->Open();
  CopyCallFigures();
}

void TfrmZEPACTI_Mon::WallboardShown(bool shown) {
  heldBoxes->Hold(shown);
  if (frmAgent_State != nullptr) frmAgent_State->Messages().Hold(shown);
}

void TfrmZEPACTI_Mon::Failure(HealthSource source, const QString& text,
                              const std::function<void(const QString&)>& box) {
  ShowLogView(1, ToCp949(text));
  if (wallboard != nullptr && wallboard->isVisible()) {
    wallboard->ShowFailure(source, text);
    heldBoxes->Post(QString::number(static_cast<int>(source)) + text, text);
    return;
  }
  if (box) box(text);
}

void TfrmZEPACTI_Mon::CopyCallFigures() {
  const QLabel* calls[4] = {pTotCall, pConnectCall, pOutbound, pMissCall};
  for (int i = 0; i < 4; ++i) wallboard->callFigures[static_cast<std::size_t>(i)]->setText(calls[i]->text());
}

}  // namespace vantrik
