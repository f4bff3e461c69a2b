/*
 * Shows agents as coloured tiles in an AdvGrid under a header with column-count, group and state
 * filters, a notice label and a stale banner. FormCreate restores the column choice and sizes the
 * grid, then SELECT_CTI_Agent_Log reads the directory on a worker thread. Only when that read is
 * done is the grid built and, when hostControl is set, the CTI control started by ZEPA_MON_Init.
 * Control callbacks feed agents_ and the health board, and each monitoring round rebuilds the grid
 * at most once. Grid rows and columns live in the shared ConsoleState, and CheckSession compares
 * the time of the last round with the time passed in.
 */
#include "ui/frm_agent_state.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>

#include "agents/agent_tile.h"
#include "control_host/agent_control.h"
#include "control_host/kavlon_client.h"
#include "settings/app_texts.h"
#include "settings/console_state.h"
#include "settings/reg_util.h"
#include "settings/text_cp949.h"
#include "settings/win_colour.h"
#include "ui/adv_grid.h"
#include "ui/health_bar.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The control's texts arrive as CP949 bytes. They are viewed, not copied, for the length-bounded
// decode.
QString FromBytes(const QByteArray& cp949) {
  return FromCp949(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size())));
}

// Positions in this list are what the registry and AgentColumnChoice store, so reordering it
// changes the meaning of saved choices. kColumnItemCount must equal its length.
const char* const kColumnItems[] = {"1", "2", "3", "4", "5", "10", "15", "20", "25", "30"};
constexpr int kColumnItemCount = 10;
constexpr int kDefaultColumnItem = 4;  // "5"

// Carries the worker's result to the GUI thread. rows holds at most the row limit passed to the
// query, while rowsRead can exceed it.
struct DirectoryOutcome {
  int code = vdb::kDirectoryOk;
  std::vector<vdb::AgentRow> rows;
  size_t rowsRead = 0;
};

}  // namespace

// The tile text is matched in UTF-8. A negative pair means the tile has no agent colours, and the
// caller keeps the grid's own. Otherwise the pair indexes the console's back and font colour
// tables.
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
  // Without an injected query the real directory select is used.
  if (!options_.directory) {
    options_.directory = [](const vdb::DbSettings& s, const std::string& company, size_t maxRows,
                            std::vector<vdb::AgentRow>* rows, size_t* rowsRead) {
      return vdb::SelectAgentDirectory(s, company, maxRows, rows, rowsRead);
    };
  }
  if (options_.controlName.empty()) options_.controlName = TKavlonClient::kClassId;
  messages_.open = options_.openBox;
  messages_.retext = options_.retextBox;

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
  // Item 0 means no group filter, which filterChanged turns into an empty name.
  cbGroupFilter->addItem(U("전체"));
  cbGroupFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  row->addWidget(cbGroupFilter);
  row->addWidget(new QLabel(U("상태"), Panel1));
  cbStateFilter = new QComboBox(Panel1);
  cbStateFilter->setObjectName(QStringLiteral("cbStateFilter"));
  // filterChanged casts the item's index to StateFamily, so these items must stay in the enum's
  // order.
  for (const char* item : {"전체", "로그인 상담원", "상담대기", "통화중", "휴식·식사·화장실·부재중", "업무처리"}) {
    cbStateFilter->addItem(U(item));
  }
  row->addWidget(cbStateFilter);
  lAgentNotice = new QLabel(Panel1);
  lAgentNotice->setObjectName(QStringLiteral("lAgentNotice"));
  lAgentNotice->setStyleSheet(QStringLiteral("QLabel { color: #B00000; font-weight: bold; }"));
  lAgentNotice->setVisible(false);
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

  // activated fires only for a user's choice, so FormCreate's setCurrentIndex does not run this
  // slot.
  connect(cbColCount, QOverload<int>::of(&QComboBox::activated), this, &TfrmAgent_State::cbColCountChange);
  const auto filterChanged = [this] {
    SetFilter(cbGroupFilter->currentIndex() <= 0 ? QString() : cbGroupFilter->currentText(),
              static_cast<StateFamily>(std::max(0, cbStateFilter->currentIndex())));
  };
  connect(cbGroupFilter, QOverload<int>::of(&QComboBox::activated), this, filterChanged);
  connect(cbStateFilter, QOverload<int>::of(&QComboBox::activated), this, filterChanged);
}

TfrmAgent_State::~TfrmAgent_State() = default;

void TfrmAgent_State::FormCreate() {
  ConsoleState& g = Globals();
  // These 10 x 10 defaults stay in force whenever no usable choice is stored.
  g.AgentColumns = 10;
  g.AgentRows = 10;
  {
    QSignalBlocker block(cbColCount);
    const int choice = g.AgentColumnChoice;
    // Index 0 counts as nothing stored. For example, a stored 5 picks "10", giving 10 columns and
    // AgentRowsFor(10) rows.
    if (choice > 0 && choice < kColumnItemCount) {
      cbColCount->setCurrentIndex(choice);
      g.AgentColumns = cbColCount->itemText(choice).toInt();
      g.AgentRows = AgentRowsFor(g.AgentColumns);
    } else {
      // Nothing stored (or an index no item has): the box shows "5", the grid keeps 10 x 10.
      cbColCount->setCurrentIndex(kDefaultColumnItem);
    }
  }
  advAgentState->SetColCount(g.AgentColumns);
  advAgentState->SetRowCount(g.AgentRows);
  Panel_AgentStateResize();
  // Runs on the GUI thread once the directory read ends, even after a failed read, so the control
  // never logs in before the directory's grid and messages.
  SELECT_CTI_Agent_Log([this] {
    Init_Screen_Grid();
    if (options_.hostControl) ZEPA_MON_Init();
    started_ = true;
  });
}

void TfrmAgent_State::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Panel_AgentStateResize();
}

void TfrmAgent_State::Panel_AgentStateResize() {
  // Guards the division. For example, Panel1 520 px wide with 5 columns gives (520 - 20) / 5 = 100
  // px per column.
  const int columns = Globals().AgentColumns > 0 ? Globals().AgentColumns : 1;
  advAgentState->SetDefaultColWidth((Panel1->width() - 20) / columns);
}

void TfrmAgent_State::cbColCountChange(int index) {
  // Any exception is swallowed here, and the steps after the failing one are skipped.
  try {
    if (index < 0) return;
    ConsoleState& g = Globals();
    g.AgentColumns = cbColCount->itemText(index).toInt();
    advAgentState->SetColCount(g.AgentColumns);
    advAgentState->SetDefaultColWidth((Panel1->width() - 20) / g.AgentColumns);
    g.AgentRows = AgentRowsFor(g.AgentColumns);
    Init_Screen_Grid();
    // The registry gets the item index, not the column count.
    RegWriteInteger(kMonitorKey, "Agent", index);
    g.AgentColumnChoice = index;
  } catch (...) {
  }
}

// Every tile from the table, row by row; cells after the last agent are empty. Cells whose
// text is unchanged are left alone, so a repaint lays out only the tiles that changed.
// A filter leaves out agents but keeps the order; without one every entry is shown in place.
void TfrmAgent_State::Init_Screen_Grid() {
  const ConsoleState& g = Globals();
  advAgentState->SetColCount(g.AgentColumns);
  advAgentState->SetRowCount(g.AgentRows);
  // resize keeps the flags of existing entries, and any new entries start out of alarm.
  inAlarm_.resize(static_cast<std::size_t>(agents_.AgentCount()), false);
  // k is the 1-based entry last placed. With 3 agents and entry 2 filtered out, cell 0 gets entry
  // 1, cell 1 skips to entry 3, and cell 2 finds k = 4 > 3 and is emptied.
  int k = 0;
  for (int r = 0; r < g.AgentRows; ++r) {
    for (int c = 0; c < g.AgentColumns; ++c) {
      while (k < agents_.AgentCount() && !Shows(agents_.Entry(k + 1))) ++k;
      ++k;
      // Cells past the last shown agent are cleared and lose any alarm frame.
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
    // Only a change from no alarm to alarm counts, so an agent staying in alarm across builds
    // counts once.
    if (alarm && !inAlarm_[static_cast<std::size_t>(e - 1)]) ++alarmOnsets_;
    inAlarm_[static_cast<std::size_t>(e - 1)] = alarm;
  }
  advAgentState->EndUpdate();
  // Counts builds, so callers can tell whether a batch rebuilt once.
  ++gridBuilds_;
  if (options_.changed) options_.changed();
}

bool TfrmAgent_State::Shows(const RAgentState& a) const {
  // The group is compared after decoding CP949, and an empty filter accepts every group.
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
  // Reached only for a StateFamily value that no case names.
  return true;
}

void TfrmAgent_State::SetFilter(const QString& groupName, StateFamily family) {
  groupFilter_ = groupName;
  stateFilter_ = family;
  Init_Screen_Grid();
}

// Appends each distinct non-empty group name in first-seen order after the items already in the
// box.
void TfrmAgent_State::FillGroupFilter() {
  QStringList groups;
  for (int k = 1; k <= agents_.AgentCount(); ++k) {
    const QString name = FromCp949(agents_.Entry(k).GroupName);
    if (!name.isEmpty() && !groups.contains(name)) groups.push_back(name);
  }
  for (const QString& name : groups) cbGroupFilter->addItem(name);
}

// Read-and-reset, so each onset is handed out once.
int TfrmAgent_State::TakeAlarmOnsets() {
  const int n = alarmOnsets_;
  alarmOnsets_ = 0;
  return n;
}

void TfrmAgent_State::RoundArrived() {
  lastRound_ = std::time(nullptr);
  awaitingRound_ = false;
  if (options_.health != nullptr) options_.health->Succeeded(HealthSource::kCtiSession, lastRound_);
}

void TfrmAgent_State::CheckSession(std::time_t now) {
  HealthBoard* h = options_.health;
  if (h != nullptr && lastRound_ != 0 && !awaitingRound_) {
    // A round is due every 3 s; one that is more than a second late counts as missed.
    h->SetMissed(HealthSource::kCtiSession, static_cast<int>((now - lastRound_ - 1) / 3), now);
  }
  // The banner shows the last good time, or the time failing began when there never was a good
  // one.
  if (h != nullptr && h->Stale(HealthSource::kCtiSession) && lastRound_ != 0) {
    const SourceHealth& sh = h->Get(HealthSource::kCtiSession);
    staleBanner->setText(U("  %1 이후 상담원 상태를 받지 못했습니다. 아래 타일은 그 시각의 상태입니다.")
                             .arg(HealthTime(sh.lastGood != 0 ? sh.lastGood : sh.failingSince, now)));
    staleBanner->setVisible(true);
  } else if (awaitingRound_) {
    staleBanner->setText(U("  CTI 서버에 다시 로그인했습니다. 상담원 상태를 새로 받는 중입니다."));
    staleBanner->setVisible(true);
  } else {
    staleBanner->setVisible(false);
  }
}

// Settings, company and query are copied on the GUI thread, so the worker never touches Globals.
void TfrmAgent_State::SELECT_CTI_Agent_Log(std::function<void()> done) {
  const ConsoleState& g = Globals();
  vdb::DbSettings tzConnect;
  tzConnect.host = g.DbHost;
  tzConnect.port = g.DbPort;
  tzConnect.database = g.DbName;
  tzConnect.user = g.DbUser;
  tzConnect.password = g.DbPassword;
  const std::string company = g.CompanyId;
  DirectoryFn fn = options_.directory;

  auto* watcher = new QFutureWatcher<DirectoryOutcome>(this);
  // The finished handler runs in this window's thread, and the watcher deletes itself afterwards.
  connect(watcher, &QFutureWatcher<DirectoryOutcome>::finished, this, [this, watcher, done] {
    const DirectoryOutcome out = watcher->result();
    watcher->deleteLater();
    std::vector<RAgentState> rows;
    rows.reserve(out.rows.size());
    // Only the directory's identity fields are taken, and states come later from monitoring
    // events.
    for (const vdb::AgentRow& r : out.rows) {
      RAgentState a;
      a.AgentId = r.agentId;
      a.AgentName = r.agentName;
      a.GroupId = r.groupId;
      a.GroupName = r.groupName;
      a.Extension = r.extNo;
      rows.push_back(std::move(a));
    }
    if (options_.health != nullptr) {
      if (out.code == vdb::kDirectoryOk) options_.health->Succeeded(HealthSource::kDatabase, std::time(nullptr));
      else options_.health->Failed(HealthSource::kDatabase, std::time(nullptr));
    }
    // On a connect error agents_ is not reloaded and keeps what it had. A query error still loads
    // the rows read so far.
    if (out.code == vdb::kDirectoryConnectError) {
      Message("db", U("DB 연결 ERROR......"));
      SetNotice(U("상담원 목록을 읽지 못했습니다 (DB 연결 오류)"));
    } else {
      agents_.Load(rows);
      if (out.code != vdb::kDirectoryOk) {
        Message("db", U("사용자 검색  ERROR......"));
        SetNotice(U("상담원 목록을 끝까지 읽지 못했습니다 (%1명만 표시)").arg(agents_.AgentCount()));
      }
      if (out.rowsRead > static_cast<size_t>(kAgentTableSize) && options_.log) {
        options_.log(ToCp949(U("상담원 목록 %1명 중 %2명만 표시합니다 (최대 %2명)")
                                 .arg(out.rowsRead)
                                 .arg(kAgentTableSize)));
      }
    }
    // Runs on every outcome, as does done.
    FillGroupFilter();
    if (done) done();
  });
  watcher->setFuture(QtConcurrent::run([fn, tzConnect, company] {
    DirectoryOutcome out;
    try {
      out.code = fn(tzConnect, company, kAgentTableSize, &out.rows, &out.rowsRead);
    } catch (...) {
      // An exception becomes a query error, so the handler always gets an outcome.
      out.code = vdb::kDirectoryQueryError;
    }
    return out;
  }));
}

void TfrmAgent_State::ZEPA_MON_Init() {
  const ConsoleState& g = Globals();
  zepa_mon = std::make_unique<AgentControl>();
  // Every callback is assigned before Start is called.
  zepa_mon->createFailed = [this](const std::string& why) {
    const QString text = U("CTI 컨트롤을 만들 수 없어 상담원 모니터링 없이 실행합니다: ") +
                         QString::fromStdString(why);
    Message("control", text);
    if (options_.health != nullptr) options_.health->Down(HealthSource::kCtiSession, std::time(nullptr));
    SetNotice(U("CTI 컨트롤이 없어 상담원 상태를 받을 수 없습니다 (컨트롤 등록: regsvr Telvoq.so)"));
  };
  zepa_mon->adminLoginDone = [this](int r, const QByteArray& text) {
    // Any result other than 1 marks the session down, and only a negative result also posts the
    // control's text.
    if (r != 1 && options_.health != nullptr) options_.health->Down(HealthSource::kCtiSession, std::time(nullptr));
    if (r < 0) Message("1:", U("1:") + FromBytes(text));
  };
  zepa_mon->monitoringStarted = [this](int s, const QByteArray& text) {
    if (s < 0) Message("2:", U("2:") + FromBytes(text));
  };
  zepa_mon->loginOk = [this] { zepa_mononLoginOk(); };
  zepa_mon->loginFail = [this](int code, const QByteArray& text) { zepa_mononLoginFail(code, text); };
  zepa_mon->monitoringData = [this](const std::vector<AgentMonitoringEvent>& events) {
    zepa_mononAgentMonitoringData(events);
  };
  ControlLogin login;
  login.serverIp = QByteArray::fromStdString(g.ServerHost);
  login.serverPort = options_.ctiPort;
  login.agentId = QByteArray::fromStdString(g.LoginId);
  login.agentPassword = QByteArray::fromStdString(g.LoginPassword);
  login.masterServerSystemId = 1;
  login.msiId = -1;
  zepa_mon->Start(options_.controlName, login);
}

// A login (the first or an automatic one after a reconnect) makes the session good again, but
// the tiles are not current until the next monitoring round has come.
void TfrmAgent_State::zepa_mononLoginOk() {
  const std::time_t now = std::time(nullptr);
  if (options_.health != nullptr) options_.health->Succeeded(HealthSource::kCtiSession, now);
  // Measuring from the login lets CheckSession count missed rounds from now. awaitingRound_ holds
  // that count off and shows the re-login banner until RoundArrived.
  lastRound_ = now;
  awaitingRound_ = true;
  Message("ok", U("... 로그인...OK"));
}

void TfrmAgent_State::zepa_mononLoginFail(int, const QByteArray& text) {
  if (options_.health != nullptr) options_.health->Down(HealthSource::kCtiSession, std::time(nullptr));
  Message("error:", U("error:") + FromBytes(text));
}

// One round of the control's events: each applied in order, as the window has always done, and
// the grid built once at the end, which shows exactly what building it after each would.
void TfrmAgent_State::zepa_mononAgentMonitoringData(const std::vector<AgentMonitoringEvent>& events) {
  try {
    // Stamped even for an empty batch, since the round itself is what keeps the session current.
    RoundArrived();
    bool rebuild = false;
    // Apply stands left of ||, so every event is applied even after one has already asked for a
    // rebuild.
    for (const AgentMonitoringEvent& e : events) rebuild = agents_.Apply(e, &Globals()) || rebuild;
    if (rebuild) Init_Screen_Grid();
  } catch (...) {
  }
}

// Each message goes both to the operation log in CP949 and to the message queue under its kind.
void TfrmAgent_State::Message(const char* kind, const QString& text) {
  if (options_.log) options_.log(ToCp949(text));
  messages_.Post(QString::fromLatin1(kind), text);
}

void TfrmAgent_State::SetNotice(const QString& text) {
  lAgentNotice->setText(text);
  lAgentNotice->setToolTip(text);
  // Setting an empty text hides the notice again.
  lAgentNotice->setVisible(!text.isEmpty());
}

QString TfrmAgent_State::Notice() const { return lAgentNotice->text(); }

}  // namespace vantrik
