/*
 * Builds the agent-monitoring window: a title, a row with column-count, group and state boxes plus
 * a notice label, a stale-data banner, and a grid of agent tiles. FormCreate sizes the grid from
 * the stored column choice and then reads the agent directory. Once that read finishes, it builds
 * the grid and, when hostControl is set, starts the control session. Init_Screen_Grid lays out the
 * tiles from agents_, skips those that Shows rejects, and counts alarm onsets, which
 * TakeAlarmOnsets hands out and resets. Box changes rebuild the grid, and Message routes texts to
 * the log, the failure callback and the message box.
 */
#include "ui/agent_window/frm_agent_state.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "agents/agent_tile.h"
#include "monitoring/agent_control.h"
#include "kavlon_client.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/reg_util.h"
#include "settings/text_cp949.h"
#include "settings/win_colour.h"
#include "ui/grid/adv_grid.h"
#include "ui/widgets/health_bar.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kColumnItems[] = {"1", "2", "3", "4", "5", "10", "15", "20", "25", "30"};
// Must equal the length of kColumnItems; FormCreate checks a stored index against it.
constexpr int kColumnItemCount = 10;
constexpr int kDefaultColumnItem = 4;  // "5"


}  // namespace

// The cell text picks an index into the console's back and font colour tables. A negative index
// returns false and leaves the cell's colours unset.
bool AgentTileColours(const QString& text, QColor* back, QColor* font) {
  const QByteArray utf8 = text.toUtf8();
  const int pair = AgentCellPair(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (pair < 0) return false;
  const ConsoleState& g = Globals();
  *back = ColourFromWin(g.AgentBackColors[pair]);
  *font = ColourFromWin(g.AgentFontColors[pair]);
  return true;
}

TfrmAgent_State::TfrmAgent_State(const Options& options, QWidget* parent)
    : QWidget(parent), options_(options), messages_(this) {
  setObjectName(QStringLiteral("frmAgent_State"));
  // With no directory function given, the database query is used. SELECT_CTI_Agent_Log runs
  // whichever function is set on a worker thread.
  if (!options_.directory) {
    options_.directory = [](const vdb::DbSettings& s, const std::string& company, size_t maxRows,
                            std::vector<vdb::AgentRow>* rows, size_t* rowsRead) {
      return vdb::SelectAgentDirectory(s, company, maxRows, rows, rowsRead);
    };
  }
  if (options_.controlName.empty()) options_.controlName = host::TKavlonClient::kClassId;
  messages_.open = options_.openBox;
  messages_.retext = options_.retextBox;
  // Single-shot, so each failed read arms one retry; DirectoryFailed starts it, and a new read
  // stops it.
  directoryRetry_ = new QTimer(this);
  directoryRetry_->setSingleShot(true);
  connect(directoryRetry_, &QTimer::timeout, this, &TfrmAgent_State::RetryDirectory);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel_AgentState = new QWidget(this);
  Panel_AgentState->setObjectName(QStringLiteral("Panel_AgentState"));
  outer->addWidget(Panel_AgentState);
  auto* lay = new QVBoxLayout(Panel_AgentState);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  Panel1 = new QWidget(Panel_AgentState);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(55);
  auto* p1 = new QVBoxLayout(Panel1);
  p1->setContentsMargins(0, 0, 0, 0);
  p1->setSpacing(2);
  glMTitle = new QLabel(U(" [ 상담원 모니터링 ]"), Panel1);
  glMTitle->setObjectName(QStringLiteral("glMTitle"));
  glMTitle->setFixedHeight(24);
  glMTitle->setStyleSheet(QStringLiteral(
      "QLabel { font-weight: bold; color: white;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #FF0000, stop:1 #008000); }"));
  p1->addWidget(glMTitle);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(4, 0, 4, 0);
  row->addWidget(new QLabel(U("컬럼개수"), Panel1));
  cbColCount = new QComboBox(Panel1);
  cbColCount->setObjectName(QStringLiteral("cbColCount"));
  for (const char* item : kColumnItems) cbColCount->addItem(QString::fromLatin1(item));
  row->addWidget(cbColCount);
  row->addSpacing(12);
  row->addWidget(new QLabel(U("그룹"), Panel1));
  cbGroupFilter = new QComboBox(Panel1);
  cbGroupFilter->setObjectName(QStringLiteral("cbGroupFilter"));
  cbGroupFilter->addItem(U("전체"));
  cbGroupFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  row->addWidget(cbGroupFilter);
  row->addWidget(new QLabel(U("상태"), Panel1));
  cbStateFilter = new QComboBox(Panel1);
  cbStateFilter->setObjectName(QStringLiteral("cbStateFilter"));
  for (const char* item : {"전체", "로그인 상담원", "상담대기", "통화중", "휴식·식사·화장실·부재중", "업무처리"}) {
    cbStateFilter->addItem(U(item));
  }
  row->addWidget(cbStateFilter);
  lAgentNotice = new QLabel(Panel1);
  lAgentNotice->setObjectName(QStringLiteral("lAgentNotice"));
  lAgentNotice->setStyleSheet(QStringLiteral("QLabel { color: #B00000; font-weight: bold; }"));
  lAgentNotice->setVisible(false);
  // A long notice is cut at the window's edge rather than widen the window past the screen.
  lAgentNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addSpacing(12);
  row->addWidget(lAgentNotice, 1);
  row->addStretch(0);
  p1->addLayout(row);
  lay->addWidget(Panel1);
  staleBanner = MakeStaleBanner(Panel_AgentState);
  lay->addWidget(staleBanner);

  advAgentState = new AdvGrid(Panel_AgentState);
  advAgentState->setObjectName(QStringLiteral("advAgentState"));
  advAgentState->SetCellColourRule(AgentTileColours);
  advAgentState->SetDefaultColWidth(100);
  advAgentState->SetDefaultRowHeight(100);
  lay->addWidget(advAgentState, 1);

  connect(cbColCount, QOverload<int>::of(&QComboBox::activated), this, &TfrmAgent_State::cbColCountChange);
  // Group index 0 is the "all" item and gives an empty filter. The state box's item positions are
  // taken as StateFamily values, and an index of -1 is clamped to 0.
  const auto filterChanged = [this] {
    SetFilter(cbGroupFilter->currentIndex() <= 0 ? QString() : cbGroupFilter->currentText(),
              static_cast<StateFamily>(std::max(0, cbStateFilter->currentIndex())));
  };
  connect(cbGroupFilter, QOverload<int>::of(&QComboBox::activated), this, filterChanged);
  connect(cbStateFilter, QOverload<int>::of(&QComboBox::activated), this, filterChanged);
}

TfrmAgent_State::~TfrmAgent_State() = default;

// The grid first falls back to 10 x 10, then takes the stored choice. For example, stored index 6
// gives 15 columns and the rows that AgentRowsFor computes. Index 0 is handled like nothing
// stored.
void TfrmAgent_State::FormCreate() {
  ConsoleState& g = Globals();
  g.AgentColumns = 10;
  g.AgentRows = 10;
  {
    // Blocked so that setting the index here emits no change signals.
    QSignalBlocker block(cbColCount);
    const int choice = g.AgentColumnChoice;
    if (choice > 0 && choice < kColumnItemCount) {
      cbColCount->setCurrentIndex(choice);
      g.AgentColumns = cbColCount->itemText(choice).toInt();
      g.AgentRows = AgentRowsFor(g.AgentColumns, agents_.AgentCount());
    } else {
      // Nothing stored (or an index no item has): the box shows "5", the grid keeps 10 x 10.
      cbColCount->setCurrentIndex(kDefaultColumnItem);
    }
  }
  advAgentState->SetColCount(g.AgentColumns);
  advAgentState->SetRowCount(g.AgentRows);
  Panel_AgentStateResize();
  // started_ is set only after the first read finishes, whatever its outcome, so RetryDirectory
  // does nothing before then.
  SELECT_CTI_Agent_Log([this] {
    Init_Screen_Grid();
    if (options_.hostControl) ZEPA_MON_Init();
    started_ = true;
  });
}

// For example, 23 agents in 5 columns need 5 rows, so 500 pixels at a row height of 100. To that
// are added the top panel, the banner when visible, both frame edges and the scroll bar. Columns
// and rows are each at least 1.
int TfrmAgent_State::FilledRowsHeight() const {
  const int columns = std::max(1, Globals().AgentColumns);
  const int rows = std::max(1, (agents_.AgentCount() + columns - 1) / columns);
  const int banner = staleBanner->isVisibleTo(this) ? staleBanner->sizeHint().height() : 0;
  return Panel1->height() + banner + rows * advAgentState->DefaultRowHeight() + 2 * advAgentState->frameWidth() +
         advAgentState->horizontalScrollBar()->sizeHint().height();
}

void TfrmAgent_State::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Panel_AgentStateResize();
}

void TfrmAgent_State::Panel_AgentStateResize() {
  const int columns = Globals().AgentColumns > 0 ? Globals().AgentColumns : 1;
  // For example, a panel 520 wide with 5 columns gives tiles 100 wide.
  advAgentState->SetDefaultColWidth((Panel1->width() - 20) / columns);
}

// Index -1 is ignored, and every item parses to at least 1, so the division is safe from zero. Any
// exception ends the handler without a message, skipping the steps after it.
void TfrmAgent_State::cbColCountChange(int index) {
  try {
    if (index < 0) return;
    ConsoleState& g = Globals();
    g.AgentColumns = cbColCount->itemText(index).toInt();
    advAgentState->SetColCount(g.AgentColumns);
    advAgentState->SetDefaultColWidth((Panel1->width() - 20) / g.AgentColumns);
    g.AgentRows = AgentRowsFor(g.AgentColumns, agents_.AgentCount());
    Init_Screen_Grid();
    RegWriteInteger(kMonitorKey, "Agent", index);
    g.AgentColumnChoice = index;
  } catch (...) {
  }
}

// Every tile from the table, row by row; cells after the last agent are empty. Cells whose
// text is unchanged are left alone, so a repaint lays out only the tiles that changed.
// A filter leaves out agents but keeps the order; without one every entry is shown in place.
void TfrmAgent_State::Init_Screen_Grid() {
  ConsoleState& g = Globals();
  g.AgentRows = AgentRowsFor(g.AgentColumns, agents_.AgentCount());
  advAgentState->SetColCount(g.AgentColumns);
  advAgentState->SetRowCount(g.AgentRows);
  // Existing entries keep their state, and entries added for new agents start out not in alarm.
  inAlarm_.resize(static_cast<std::size_t>(agents_.AgentCount()), false);
  int k = 0;
  for (int r = 0; r < g.AgentRows; ++r) {
    for (int c = 0; c < g.AgentColumns; ++c) {
      while (k < agents_.AgentCount() && !Shows(agents_.Entry(k + 1))) ++k;
      ++k;
      if (k > agents_.AgentCount()) {
        advAgentState->SetCell(c, r, std::string());
        advAgentState->SetAlarm(c, r, false);
        continue;
      }
      const RAgentState& a = agents_.Entry(k);
      advAgentState->SetCell(c, r, AgentCellText(a));
      advAgentState->SetAlarm(c, r, options_.alarms != nullptr && StateAlarm(*options_.alarms, a.State, a.KeepTime));
    }
  }
  // Onsets count whether or not the tile is shown: a filter hides tiles, not alarms.
  for (int e = 1; e <= agents_.AgentCount(); ++e) {
    const RAgentState& a = agents_.Entry(e);
    const bool alarm = options_.alarms != nullptr && StateAlarm(*options_.alarms, a.State, a.KeepTime);
    // Only a change from not-in-alarm to in-alarm counts, so an agent that stays in alarm is
    // counted once.
    if (alarm && !inAlarm_[static_cast<std::size_t>(e - 1)]) ++alarmOnsets_;
    inAlarm_[static_cast<std::size_t>(e - 1)] = alarm;
  }
  // Called once, after every cell is set.
  advAgentState->EndUpdate();
  ++gridBuilds_;
  // Runs after every rebuild, including those caused by filter and column changes.
  if (options_.changed) options_.changed();
}

bool TfrmAgent_State::Shows(const RAgentState& a) const {
  // The group filter compares the group name decoded from CP949 with the chosen box text.
  if (!groupFilter_.isEmpty() && FromCp949(a.GroupName) != groupFilter_) return false;
  const int s = a.State;
  switch (stateFilter_) {
    case StateFamily::kAll: return true;
    case StateFamily::kLoggedIn: return s != 0;
    case StateFamily::kReady: return s == 3;
    case StateFamily::kTalking: return s == 4 || s == 5 || s == 6 || s == 8 || s == 21 || (s >= 22 && s <= 24);
    case StateFamily::kAway: return s >= 11 && s <= 14;
    case StateFamily::kWork: return s == 15 || s == 18;
  }
  // Reached only when stateFilter_ holds a value that none of the cases lists.
  return true;
}

void TfrmAgent_State::SetFilter(const QString& groupName, StateFamily family) {
  groupFilter_ = groupName;
  stateFilter_ = family;
  Init_Screen_Grid();
}

// Read again after a failed read: the groups are the directory's as read last, and the one
// chosen stays chosen while it is still there.
void TfrmAgent_State::FillGroupFilter() {
  // Taken before the items are cleared; index 0 is the "all" item and counts as no choice.
  const QString chosen = cbGroupFilter->currentIndex() > 0 ? cbGroupFilter->currentText() : QString();
  QSignalBlocker block(cbGroupFilter);
  while (cbGroupFilter->count() > 1) cbGroupFilter->removeItem(1);
  QStringList groups;
  for (int k = 1; k <= agents_.AgentCount(); ++k) {
    const QString name = FromCp949(agents_.Entry(k).GroupName);
    // Groups are listed in the order they are first seen, and empty names and duplicates are
    // skipped.
    if (!name.isEmpty() && !groups.contains(name)) groups.push_back(name);
  }
  for (const QString& name : groups) cbGroupFilter->addItem(name);
  const int again = chosen.isEmpty() ? 0 : cbGroupFilter->findText(chosen);
  cbGroupFilter->setCurrentIndex(std::max(again, 0));
  // When the chosen group is gone, the box shows "all" and the filter is cleared; the grid is not
  // rebuilt here.
  if (again < 0) groupFilter_.clear();
}

// Returns the onsets counted since the last call and resets the count, so each onset is handed out
// once.
int TfrmAgent_State::TakeAlarmOnsets() {
  const int n = alarmOnsets_;
  alarmOnsets_ = 0;
  return n;
}

void TfrmAgent_State::Message(const char* kind, const QString& text, bool log) {
  if (log && options_.log) options_.log(ToCp949(text));
  // The login's OK only informs: on an unattended wall nobody would press it.
  const QString k = QString::fromLatin1(kind);
  const bool informs = k == QLatin1String("ok");
  if (!informs && options_.failed) {
    // The "db" kind is reported against the database source; every other kind except "ok" is
    // reported against the CTI session.
    options_.failed(k == QLatin1String("db") ? HealthSource::kDatabase : HealthSource::kCtiSession, text);
  }
  messages_.Post(k, text, informs);
}

void TfrmAgent_State::SetNotice(const QString& text) {
  lAgentNotice->setText(text);
  lAgentNotice->setToolTip(text);
  // An empty text hides the label. The tooltip carries the full text because the label may be cut
  // at the window's edge.
  lAgentNotice->setVisible(!text.isEmpty());
}

QString TfrmAgent_State::Notice() const { return lAgentNotice->text(); }

}  // namespace vantrik
