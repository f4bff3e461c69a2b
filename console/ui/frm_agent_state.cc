#include "ui/frm_agent_state.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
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

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QString FromBytes(const QByteArray& cp949) {
  return FromCp949(std::string_view(cp949.constData(), static_cast<std::size_t>(cp949.size())));
}

const char* const kColumnItems[] = {"1", "2", "3", "4", "5", "10", "15", "20", "25", "30"};
constexpr int kColumnItemCount = 10;
constexpr int kDefaultColumnItem = 4;  // "5"

struct DirectoryOutcome {
  int code = vdb::kDirectoryOk;
  std::vector<vdb::AgentRow> rows;
  size_t rowsRead = 0;
};

}  // namespace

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
  lAgentNotice = new QLabel(Panel1);
  lAgentNotice->setObjectName(QStringLiteral("lAgentNotice"));
  lAgentNotice->setStyleSheet(QStringLiteral("QLabel { color: #B00000; font-weight: bold; }"));
  lAgentNotice->setVisible(false);
  row->addSpacing(12);
  row->addWidget(lAgentNotice, 1);
  row->addStretch(0);
  p1->addLayout(row);
  lay->addWidget(Panel1);

  advAgentState = new AdvGrid(Panel_AgentState);
  advAgentState->setObjectName(QStringLiteral("advAgentState"));
  advAgentState->SetCellColourRule(AgentTileColours);
  advAgentState->SetDefaultColWidth(100);
  advAgentState->SetDefaultRowHeight(100);
  lay->addWidget(advAgentState, 1);

  connect(cbColCount, QOverload<int>::of(&QComboBox::activated), this, &TfrmAgent_State::cbColCountChange);
}

TfrmAgent_State::~TfrmAgent_State() = default;

void TfrmAgent_State::FormCreate() {
  ConsoleState& g = Globals();
  g.AgentColumns = 10;
  g.AgentRows = 10;
  {
    QSignalBlocker block(cbColCount);
    const int choice = g.AgentColumnChoice;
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
  const int columns = Globals().AgentColumns > 0 ? Globals().AgentColumns : 1;
  advAgentState->SetDefaultColWidth((Panel1->width() - 20) / columns);
}

void TfrmAgent_State::cbColCountChange(int index) {
  try {
    if (index < 0) return;
    ConsoleState& g = Globals();
    g.AgentColumns = cbColCount->itemText(index).toInt();
    advAgentState->SetColCount(g.AgentColumns);
    advAgentState->SetDefaultColWidth((Panel1->width() - 20) / g.AgentColumns);
    g.AgentRows = AgentRowsFor(g.AgentColumns);
    Init_Screen_Grid();
    RegWriteInteger(kMonitorKey, "Agent", index);
    g.AgentColumnChoice = index;
  } catch (...) {
  }
}

// Every tile from the table, row by row; cells after the last agent are empty. Cells whose
// text is unchanged are left alone, so a repaint lays out only the tiles that changed.
void TfrmAgent_State::Init_Screen_Grid() {
  const ConsoleState& g = Globals();
  advAgentState->SetColCount(g.AgentColumns);
  advAgentState->SetRowCount(g.AgentRows);
  int k = 0;
  for (int r = 0; r < g.AgentRows; ++r) {
    for (int c = 0; c < g.AgentColumns; ++c) {
      ++k;
      advAgentState->SetCell(c, r, k <= agents_.AgentCount() ? AgentCellText(agents_.Entry(k)) : std::string());
    }
  }
  advAgentState->EndUpdate();
  ++gridBuilds_;
}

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
  connect(watcher, &QFutureWatcher<DirectoryOutcome>::finished, this, [this, watcher, done] {
    const DirectoryOutcome out = watcher->result();
    watcher->deleteLater();
    std::vector<RAgentState> rows;
    rows.reserve(out.rows.size());
    for (const vdb::AgentRow& r : out.rows) {
      RAgentState a;
      a.AgentId = r.agentId;
      a.AgentName = r.agentName;
      a.GroupId = r.groupId;
      a.GroupName = r.groupName;
      a.Extension = r.extNo;
      rows.push_back(std::move(a));
    }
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
    if (done) done();
  });
  watcher->setFuture(QtConcurrent::run([fn, tzConnect, company] {
    DirectoryOutcome out;
    try {
      out.code = fn(tzConnect, company, kAgentTableSize, &out.rows, &out.rowsRead);
    } catch (...) {
      out.code = vdb::kDirectoryQueryError;
    }
    return out;
  }));
}

void TfrmAgent_State::ZEPA_MON_Init() {
  const ConsoleState& g = Globals();
  zepa_mon = std::make_unique<AgentControl>();
  zepa_mon->createFailed = [this](const std::string& why) {
    const QString text = U("CTI 컨트롤을 만들 수 없어 상담원 모니터링 없이 실행합니다: ") +
                         QString::fromStdString(why);
    Message("control", text);
    SetNotice(U("CTI 컨트롤이 없어 상담원 상태를 받을 수 없습니다 (컨트롤 등록: regsvr Telvoq.so)"));
  };
  zepa_mon->adminLoginDone = [this](int r, const QByteArray& text) {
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

void TfrmAgent_State::zepa_mononLoginOk() { Message("ok", U("... 로그인...OK")); }

void TfrmAgent_State::zepa_mononLoginFail(int, const QByteArray& text) {
  Message("error:", U("error:") + FromBytes(text));
}

// One round of the control's events: each applied in order, as the window has always done, and
// the grid built once at the end, which shows exactly what building it after each would.
void TfrmAgent_State::zepa_mononAgentMonitoringData(const std::vector<AgentMonitoringEvent>& events) {
  try {
    bool rebuild = false;
    for (const AgentMonitoringEvent& e : events) rebuild = agents_.Apply(e, &Globals()) || rebuild;
    if (rebuild) Init_Screen_Grid();
  } catch (...) {
  }
}

void TfrmAgent_State::Message(const char* kind, const QString& text) {
  if (options_.log) options_.log(ToCp949(text));
  messages_.Post(QString::fromLatin1(kind), text);
}

void TfrmAgent_State::SetNotice(const QString& text) {
  lAgentNotice->setText(text);
  lAgentNotice->setToolTip(text);
  lAgentNotice->setVisible(!text.isEmpty());
}

QString TfrmAgent_State::Notice() const { return lAgentNotice->text(); }

}  // namespace vantrik
