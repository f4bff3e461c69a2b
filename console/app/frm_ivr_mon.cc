/*
 * Builds the IVR tab's monitor: a toolbar of four coloured state labels with read-only counters, a
 * column-count picker, a row-height picker and a start button, above an AdvGrid of channel tiles.
 * The start button starts a timer that stops itself on each tick. Each tick sends one chanstat
 * request through this widget's own ChannelPoll. A reply that is logged as good is parsed into the
 * shared ConsoleState table, the counters are set and the grid is redrawn. The poll's completion
 * then restarts the timer. Grid geometry and the channel table live in Globals(), and
 * Init_Screen_Grid draws from there, so the setters must run before each redraw.
 */
#include "frm_ivr_mon.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "adv_grid.h"
#include "channel_poll.h"
#include "channel_view.h"
#include "console_state.h"
#include "frm_main.h"
#include "app_texts.h"
#include "reg_util.h"
#include "tile_text.h"
#include "win_colour.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* ToolLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(U(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumWidth(56);
  l->setAutoFillBackground(true);
  return l;
}

QLineEdit* CountBox(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  e->setFixedWidth(40);
  return e;
}

}  // namespace

// main_ is used only to route poll log lines to the main window's log.
TfrmIVR_Mon::TfrmIVR_Mon(TfrmZEPACTI_Mon* main, QWidget* parent) : QWidget(parent), main_(main) {
  setObjectName(QStringLiteral("frmIVR_Mon"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel_IVR = new QWidget(this);
  Panel_IVR->setObjectName(QStringLiteral("Panel_IVR"));
  // Resizes of Panel_IVR reach eventFilter, which keeps the column widths in step with the panel.
  Panel_IVR->installEventFilter(this);
  outer->addWidget(Panel_IVR);
  auto* lay = new QVBoxLayout(Panel_IVR);
  lay->setContentsMargins(1, 1, 1, 1);
  lay->setSpacing(2);
  Panel2 = new QWidget(Panel_IVR);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* tb = new QHBoxLayout(Panel2);
  tb->setContentsMargins(2, 2, 2, 2);
  Label_IDLE = ToolLabel(Panel2, "Label_IDLE", "유휴상태");
  eChannelState_Idle_IVR = CountBox(Panel2, "eChannelState_Idle_IVR");
  Label_READY = ToolLabel(Panel2, "Label_READY", "대기");
  eChannelState_Ready_IVR = CountBox(Panel2, "eChannelState_Ready_IVR");
  Label_BUSY = ToolLabel(Panel2, "Label_BUSY", "사용");
  eChannelState_Busy_IVR = CountBox(Panel2, "eChannelState_Busy_IVR");
  Label_BLOCK = ToolLabel(Panel2, "Label_BLOCK", "잠김");
  eChannelState_Block_IVR = CountBox(Panel2, "eChannelState_Block_IVR");
  for (QWidget* w : {static_cast<QWidget*>(Label_IDLE), static_cast<QWidget*>(eChannelState_Idle_IVR),
                     static_cast<QWidget*>(Label_READY), static_cast<QWidget*>(eChannelState_Ready_IVR),
                     static_cast<QWidget*>(Label_BUSY), static_cast<QWidget*>(eChannelState_Busy_IVR),
                     static_cast<QWidget*>(Label_BLOCK), static_cast<QWidget*>(eChannelState_Block_IVR)}) {
    tb->addWidget(w);
  }
  tb->addSpacing(8);
  tb->addWidget(new QLabel(U("컬럼개수"), Panel2));
  cbColCount = new QComboBox(Panel2);
  cbColCount->setObjectName(QStringLiteral("cbColCount"));
  FillColumnCountItems(cbColCount);
  tb->addWidget(cbColCount);
  tb->addWidget(new QLabel(U("컬럼넢이"), Panel2));
  cbColHight = new QComboBox(Panel2);
  cbColHight->setObjectName(QStringLiteral("cbColHight"));
  FillRowHeightItems(cbColHight);
  tb->addWidget(cbColHight);
  bIVR_Start = new QPushButton(U("IVR모니터링 시작"), Panel2);
  bIVR_Start->setObjectName(QStringLiteral("bIVR_Start"));
  tb->addWidget(bIVR_Start);
  tb->addStretch(1);
  lay->addWidget(Panel2);
  advChannlState_IVR = new AdvGrid(Panel_IVR);
  advChannlState_IVR->setObjectName(QStringLiteral("advChannlState_IVR"));
  advChannlState_IVR->SetCellColourRule(ChannelTileColours);
  lay->addWidget(advChannlState_IVR, 1);

  poll_ = new ChannelPoll(this);
  timer_LTC_IVR = new QTimer(this);
  timer_LTC_IVR->setObjectName(QStringLiteral("timer_LTC_IVR"));
  timer_LTC_IVR->setInterval(1000);
  timer_LTC_IVR->setTimerType(Qt::PreciseTimer);

  connect(timer_LTC_IVR, &QTimer::timeout, this, &TfrmIVR_Mon::timer_LTC_IVRTimer);
  connect(bIVR_Start, &QPushButton::clicked, this, &TfrmIVR_Mon::bIVR_StartClick);
  connect(cbColCount, QOverload<int>::of(&QComboBox::activated), this, &TfrmIVR_Mon::cbColCountChange);
  connect(cbColHight, QOverload<int>::of(&QComboBox::activated), this, &TfrmIVR_Mon::cbColHightChange);
  // Runs during construction, so the main window must read IvrColumnChoice before it creates this
  // widget; its mShow does so.
  FormCreate();
}

void TfrmIVR_Mon::FormCreate() {
  ConsoleState& g = Globals();
  // Defaults of 8 columns and 23 rows, kept when the stored choice names no item.
  g.IvrColumns = 8;
  g.IvrRows = 23;
  {
    QSignalBlocker block(cbColCount);
    const int item = ColumnItemFor(g.IvrColumnChoice);
    cbColCount->setCurrentIndex(item);
    if (item == g.IvrColumnChoice) {  // a stored choice that names an item
      // Only when ColumnItemFor returns the stored index unchanged; item 3 then gives (3 + 1) * 2
      // = 8 columns.
      g.IvrColumns = (item + 1) * 2;
      g.IvrRows = RowsFor(g.IvrColumns);
    }
  }
  {
    QSignalBlocker block(cbColHight);
    // Item 2 is the default row height; it is not read back from the registry.
    cbColHight->setCurrentIndex(2);
  }
  advChannlState_IVR->SetDefaultRowHeight(RowHeightForItem(2));
  Init_Parm();
  Init_Screen_Grid();
}

void TfrmIVR_Mon::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The colours are applied on the first show only, after the main window has loaded the settings.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TfrmIVR_Mon::FormShow() {
  const ConsoleState& g = Globals();
  // Colour slots are 0 idle, 1 ready, 2 block and 3 busy, which differs from the toolbar order;
  // the main window's header uses the same slots.
  QLabel* labels[4] = {Label_IDLE, Label_READY, Label_BLOCK, Label_BUSY};
  for (int i = 0; i < 4; ++i) {
    QPalette pal = labels[i]->palette();
    pal.setColor(QPalette::Window, ColourFromWin(g.BackColors[i]));
    pal.setColor(QPalette::WindowText, ColourFromWin(g.FontColors[i]));
    labels[i]->setPalette(pal);
  }
}

bool TfrmIVR_Mon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel_IVR && event->type() == QEvent::Resize) Panel_IVRResize();
  return QWidget::eventFilter(watched, event);
}

void TfrmIVR_Mon::Panel_IVRResize() {
  const int cols = Globals().IvrColumns > 0 ? Globals().IvrColumns : 1;
  // The 20 pixels are kept back from the panel width: at 820 wide with 8 columns, each column gets
  // 100. The guard keeps a zero count from dividing.
  advChannlState_IVR->SetDefaultColWidth((Panel_IVR->width() - 20) / cols);
}

void TfrmIVR_Mon::bIVR_StartClick() {
  // A further click changes nothing: the timer runs or a poll is under way.
  if (timer_LTC_IVR->isActive() || poll_->Busy()) return;
  // The first tick comes after the 1000 ms set in the constructor; each later one comes 3033 ms
  // after a poll completes.
  timer_LTC_IVR->start();
}

void TfrmIVR_Mon::timer_LTC_IVRTimer() {
  // Stopped first so ticks cannot stack while a poll runs. When a poll is busy, its completion
  // restarts the timer. If starting the poll throws, the timer stays stopped until the button is
  // clicked again.
  timer_LTC_IVR->stop();
  if (poll_->Busy()) return;
  try {
    SocketSendData_IVR([this] {
      timer_LTC_IVR->setInterval(3033);
      timer_LTC_IVR->start();
    });
  } catch (...) {
  }
}

void TfrmIVR_Mon::SocketSendData_IVR(std::function<void()> done) {
  ConsoleState& g = Globals();
  // ivrPort is assigned by the main window after construction. The request carries no pause after
  // sending, and its reply body is limited to 10240 bytes.
  g.PollTimeout = kPollTimeoutMs;
  ChanstatRequest req;
  req.host = g.ServerHost;
  req.port = ivrPort;
  req.request = "S900210000";
  req.pauseAfterSendMs = 0;
  req.bodyLimit = 10240;
  req.timeoutMs = g.PollTimeout;
  poll_->Start(req, [this, done](const ChanstatResult& result) {
    auto log = [this](const std::string& line) { main_->ShowLogView(1, line); };
    if (LogPollOutcome(kIvrPollVariant, result, log)) Screen_Display_IVR(result.body);
    // Runs whether or not the reply was good, so polling continues after failures.
    if (done) done();
  });
}

void TfrmIVR_Mon::Screen_Display_IVR(const std::string& body) {
  try {
    ConsoleState& g = Globals();
    ChannelCounts counts;
    // Fills the table, the four counts and IvrShownCount in one pass. If anything throws, the
    // fields already set stay as they are.
    ParseChanstatBody(body, &g.IvrChannels, &counts, &g.IvrShownCount);
    eChannelState_Idle_IVR->setText(QString::number(counts.idle));
    eChannelState_Ready_IVR->setText(QString::number(counts.ready));
    eChannelState_Block_IVR->setText(QString::number(counts.block));
    eChannelState_Busy_IVR->setText(QString::number(counts.busy));
    Init_Screen_Grid();
  } catch (...) {
  }
}

void TfrmIVR_Mon::Init_Parm() {
  ConsoleState& g = Globals();
  // Resets the table to kIvrChannels entries and shows all of them until a reply narrows the
  // count.
  InitChannelTable(&g.IvrChannels, kIvrChannels);
  g.IvrShownCount = kIvrChannels;
}

void TfrmIVR_Mon::Init_Screen_Grid() {
  const ConsoleState& g = Globals();
  RedrawChannelGrid(advChannlState_IVR, g.IvrColumns, g.IvrRows, g.IvrChannels, g.IvrShownCount, kIvrChannels);
}

void TfrmIVR_Mon::cbColCountChange(int index) {
  try {
    ConsoleState& g = Globals();
    if (index < 0) return;
    advChannlState_IVR->ClearCells();
    // The column count comes from the item's text, not from its index.
    g.IvrColumns = cbColCount->itemText(index).toInt();
    advChannlState_IVR->SetColCount(g.IvrColumns);
    advChannlState_IVR->SetDefaultColWidth((Panel_IVR->width() - 20) / g.IvrColumns);
    g.IvrRows = RowsFor(g.IvrColumns);
    Init_Screen_Grid();
    // The registry keeps the item index; FormCreate turns it back into a column count with (item +
    // 1) * 2.
    RegWriteInteger(kMonitorKey, "IVR", index);
    g.IvrColumnChoice = index;
  } catch (...) {
  }
}

void TfrmIVR_Mon::cbColHightChange(int index) {
  // Takes effect at once and is not stored.
  advChannlState_IVR->SetDefaultRowHeight(RowHeightForItem(index));
}

}  // namespace vantrik
