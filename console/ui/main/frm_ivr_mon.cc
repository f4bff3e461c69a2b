/*
 * Builds the IVR tab's content and runs its repeating channel poll. The widget wraps one
 * ChannelPanel, keeps aliases to the panel's widgets under the form's own names, and adds a start
 * button to the panel's toolbar. A click starts a one-second timer. Each tick stops the timer and
 * runs one poll through SocketSendData_IVR, whose completion records health, logs the outcome,
 * parses a reply into the shared ConsoleState and redraws. Only then does the completion restart
 * the timer, at 3033 ms. FormCreate, run by the constructor, sets the grid geometry and fills the
 * channel table before the first grid draw.
 */
#include "ui/main/frm_ivr_mon.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "chanstat/channel_poll.h"
#include "settings/console_state.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_panel.h"
#include "ui/grid/channel_view.h"
#include "ui/main/frm_main.h"
#include "tiles/tile_text.h"

namespace vantrik {

// The assignments from Panel_IVR copy pointers to the panel's existing children and create no
// widgets. FormCreate runs last, once the poll and the timer exist.
TfrmIVR_Mon::TfrmIVR_Mon(TfrmZEPACTI_Mon* main, QWidget* parent) : QWidget(parent), main_(main) {
  setObjectName(QStringLiteral("frmIVR_Mon"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel_IVR = new ChannelPanel(kIvrPanelKind, this);
  outer->addWidget(Panel_IVR);
  Panel2 = Panel_IVR->Panel2;
  Label_IDLE = Panel_IVR->Label_IDLE;
  Label_READY = Panel_IVR->Label_READY;
  Label_BUSY = Panel_IVR->Label_BUSY;
  Label_BLOCK = Panel_IVR->Label_BLOCK;
  eChannelState_Idle_IVR = Panel_IVR->eIdle;
  eChannelState_Ready_IVR = Panel_IVR->eReady;
  eChannelState_Busy_IVR = Panel_IVR->eBusy;
  eChannelState_Block_IVR = Panel_IVR->eBlock;
  cbColCount = Panel_IVR->cbColCount;
  cbColHight = Panel_IVR->cbColHight;
  advChannlState_IVR = Panel_IVR->grid;
  bIVR_Start = new QPushButton(QString::fromUtf8("IVR모니터링 시작"));
  bIVR_Start->setObjectName(QStringLiteral("bIVR_Start"));
  Panel_IVR->AddToToolbar(bIVR_Start);
  Panel_IVR->FinishToolbar();

  poll_ = new ChannelPoll(this);
  timer_LTC_IVR = new QTimer(this);
  timer_LTC_IVR->setObjectName(QStringLiteral("timer_LTC_IVR"));
  // This one-second interval applies only to the first tick after the start click, because each
  // completed poll resets it to 3033 ms.
  timer_LTC_IVR->setInterval(1000);
  timer_LTC_IVR->setTimerType(Qt::PreciseTimer);

  connect(timer_LTC_IVR, &QTimer::timeout, this, &TfrmIVR_Mon::timer_LTC_IVRTimer);
  connect(bIVR_Start, &QPushButton::clicked, this, &TfrmIVR_Mon::bIVR_StartClick);
  FormCreate();
}

// Columns 8 and rows 23 stay in force unless the stored choice names an item. ColumnItemFor maps
// that choice to an item, and it counts only when the two are equal: a choice of 3 gives 8
// columns.
void TfrmIVR_Mon::FormCreate() {
  ConsoleState& g = Globals();
  g.IvrColumns = 8;
  g.IvrRows = 23;
  {
    // The blocker stops setCurrentIndex from emitting the combo's change signals, so geometry is
    // set only here.
    QSignalBlocker block(cbColCount);
    const int item = ColumnItemFor(g.IvrColumnChoice);
    cbColCount->setCurrentIndex(item);
    if (item == g.IvrColumnChoice) {  // a stored choice that names an item
      g.IvrColumns = (item + 1) * 2;
      g.IvrRows = RowsFor(g.IvrColumns);
    }
  }
  {
    QSignalBlocker block(cbColHight);
    // The change signal is blocked here too, so the row height is applied to the panel directly on
    // the next line.
    cbColHight->setCurrentIndex(2);
  }
  Panel_IVR->cbColHightChange(2);
  // The table must be filled before Init_Screen_Grid draws from it.
  Init_Parm();
  Init_Screen_Grid();
}

void TfrmIVR_Mon::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // FormShow runs on the first show only; later shows, such as returning to the tab, skip it.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TfrmIVR_Mon::FormShow() { Panel_IVR->ApplyLabelColours(); }

void TfrmIVR_Mon::Panel_IVRResize() { Panel_IVR->PanelResize(); }

void TfrmIVR_Mon::bIVR_StartClick() {
  // A further click changes nothing: the timer runs or a poll is under way.
  if (timer_LTC_IVR->isActive() || poll_->Busy()) return;
  timer_LTC_IVR->start();
}

void TfrmIVR_Mon::timer_LTC_IVRTimer() {
  // Stopping first means no tick arrives while a poll is running. The restart happens only in the
  // completion, so polls never overlap and each gap is measured from the end of the previous poll.
  timer_LTC_IVR->stop();
  if (poll_->Busy()) return;
  try {
    SocketSendData_IVR([this] {
      // This applies after every completed poll, whatever its outcome.
      timer_LTC_IVR->setInterval(3033);
      timer_LTC_IVR->start();
    });
  } catch (...) {
  }
}

void TfrmIVR_Mon::SocketSendData_IVR(std::function<void()> done) {
  // ivrPort is the value the main window copied in after construction.
  const ChanstatRequest req = PollRequestFor(kIvrPollVariant, ivrPort);
  poll_->Start(req, [this, done](const ChanstatResult& result) {
    auto log = [this](const std::string& line) { main_->ShowLogView(1, line); };
    // Only a reply counts as success; every other outcome is recorded as a failure, with the
    // current time.
    if (result.outcome == ChanstatOutcome::kReply) main_->health.Succeeded(HealthSource::kIvrPoll, std::time(nullptr));
    else main_->health.Failed(HealthSource::kIvrPoll, std::time(nullptr));
    // The body is parsed only when LogPollOutcome returns true. Its log lines go to the main
    // window's operation log at level 1.
    if (LogPollOutcome(kIvrPollVariant, result, log)) Screen_Display_IVR(result.body);
    // done runs after the parse and redraw, so the timer restarts from a finished display.
    if (done) done();
  });
}

void TfrmIVR_Mon::Screen_Display_IVR(const std::string& body) {
  try {
    ConsoleState& g = Globals();
    ChannelCounts counts;
    ParseChanstatBody(body, &g.IvrChannels, &counts, &g.IvrShownCount);
    Panel_IVR->ShowCounts(counts);
    // The counts are stored on the main window so that the web board's inputs hook can read them.
    main_->ivrCounts = counts;
    Init_Screen_Grid();
    main_->BoardChanged(BoardModel::kIvr);
  } catch (...) {
  }
}

void TfrmIVR_Mon::Init_Parm() {
  ConsoleState& g = Globals();
  // The table is reset to kIvrChannels entries, and all of them count as shown.
  InitChannelTable(&g.IvrChannels, kIvrChannels);
  g.IvrShownCount = kIvrChannels;
}

void TfrmIVR_Mon::Init_Screen_Grid() { Panel_IVR->Init_Screen_Grid(); }

void TfrmIVR_Mon::cbColCountChange(int index) { Panel_IVR->cbColCountChange(index); }

void TfrmIVR_Mon::cbColHightChange(int index) { Panel_IVR->cbColHightChange(index); }

}  // namespace vantrik
