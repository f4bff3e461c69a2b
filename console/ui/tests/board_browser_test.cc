// The web board as a browser shows it: the whole console (offscreen) polling chanstat-sim,
// with the board enabled in its Config.ini, watched by headless Chromium. The page holds the
// tiles and counters the console shows, follows the simulator, needs the token, shows a name
// full of markup as text and says when the console is gone. Beside it, what the console does
// with the board's settings: a token made and stored, a port in use, wrong values, no section.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <fstream>

#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_panel.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/main/frm_ivr_mon.h"
#include "ui/main/header_counters.h"
#include "ui/tests/console_fixture.h"
#include "web/board_host.h"
#include "web/tests/devtools.h"

namespace vantrik {
namespace {

const char kToken[] = "browser-test-token-0001";

int FreePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

class BoardConsoleTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // The module is looked for beside the program; here that is the build's.
    Globals().ProgramDir = BOARD_MODULE_DIR;
    boardPort_ = FreePort();
  }
  void TearDown() override {
    if (sim_.state() != QProcess::NotRunning) {
      sim_.terminate();
      sim_.waitForFinished(5000);
    }
    ConsoleTest::TearDown();
  }
  void WriteConfig(const std::string& section) {
    std::ofstream(config_.read) << "[WEB BOARD]\r\n" << section;
  }
  void Show() {
    Create();
    win_->showBoardMessage = [this](const QString& text) { boardMessages_.push_back(text.toStdString()); };
    win_->show();
    ASSERT_TRUE(RunUntil([this] { return win_->frmAgent_State != nullptr && win_->frmAgent_State->Started(); }, 5000));
  }
  // chanstat-sim on two free ports; the console polls it.
  void StartSimulator() {
    sim_.setProgram(QStringLiteral(CHANSTAT_SIM_PATH));
    sim_.setArguments({QStringLiteral("--cti-port"), QStringLiteral("0"), QStringLiteral("--ivr-port"), QStringLiteral("0"),
                       QStringLiteral("--seed"), QStringLiteral("17")});
    sim_.setProcessChannelMode(QProcess::MergedChannels);
    sim_.start();
    QByteArray out;
    ASSERT_TRUE(RunUntil([&] {
      out += sim_.readAll();
      return out.contains("ready");
    }, 10000)) << out.toStdString();
    const QRegularExpression re(QStringLiteral("cti 127\\.0\\.0\\.1:(\\d+)"));
    ctiPort_ = re.match(QString::fromUtf8(out)).captured(1).toInt();
    ASSERT_GT(ctiPort_, 0);
  }
  // The board's section with its port and token.
  void WriteBoardConfig() {
    WriteConfig(std::string("ENABLED=1\r\nPORT=") + std::to_string(boardPort_) + "\r\nTOKEN=" + kToken + "\r\n");
  }
  // The console serving its board and polling the simulator.
  void ShowServing() {
    WriteBoardConfig();
    Show();
    win_->ctiPort = ctiPort_;
  }
  QString PageUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(boardPort_).arg(QLatin1String(kToken));
  }
  std::string OperationLog() {
    std::string all;
    for (const QString& f : QDir(QStringLiteral("Log")).entryList(QDir::Files)) all += ReadFile("Log/" + f.toStdString());
    return all;
  }

  QProcess sim_;
  int ctiPort_ = 0;
  int boardPort_ = 0;
  std::vector<std::string> boardMessages_;
};

TEST_F(BoardConsoleTest, WithoutTheSectionNothingOfTheBoardIsMade) {
  Show();
  EXPECT_EQ(win_->webBoard, nullptr);
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray m = maps.readAll();
  EXPECT_FALSE(m.contains("vantrik-web.so")) << "a console without a board loads none of it";
}

TEST_F(BoardConsoleTest, WithoutATokenOneIsMadeStoredAndTheAddressLogged) {
  WriteConfig("ENABLED=1\r\nPORT=" + std::to_string(boardPort_) + "\r\n");
  Show();
  ASSERT_NE(win_->webBoard, nullptr);
  ProfileFile p;
  ASSERT_TRUE(p.Load(config_.write));
  const std::string* token = p.Find("WEB BOARD", "TOKEN");
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->size(), 32u);
  const std::string line = Cp("웹 상황판 주소 (새 토큰): http://127.0.0.1:") + std::to_string(boardPort_) + "/?token=" + *token;
  EXPECT_NE(OperationLog().find(line), std::string::npos) << OperationLog();
  EXPECT_TRUE(boardMessages_.empty());
  // The stored token opens the board, and the next start uses it without logging it again.
  QNetworkAccessManager net;
  QNetworkReply* r = net.get(QNetworkRequest(
      QUrl(QStringLiteral("http://127.0.0.1:%1/state?token=%2").arg(boardPort_).arg(QString::fromStdString(*token)))));
  ASSERT_TRUE(RunUntil([r] { return r->isFinished(); }, 5000));
  EXPECT_EQ(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_TRUE(QJsonDocument::fromJson(r->readAll()).object().contains(QStringLiteral("cti")));
  delete r;
  // With nobody watching, a change waits; the next reading of the state has it all the same.
  win_->Screen_Display(Cp("1~3~65~상담원 통화중~x"));
  QNetworkRequest withHeader(QUrl(QStringLiteral("http://127.0.0.1:%1/state").arg(boardPort_)));
  withHeader.setRawHeader("X-Board-Token", QByteArray::fromStdString(*token));
  r = net.get(withHeader);
  ASSERT_TRUE(RunUntil([r] { return r->isFinished(); }, 5000));
  const QJsonObject state = QJsonDocument::fromJson(r->readAll()).object();
  EXPECT_EQ(state[QStringLiteral("cti")][QStringLiteral("tiles")][0][QStringLiteral("stateText")].toString(),
            QStringLiteral("상담원 통화중"));
  EXPECT_EQ(state[QStringLiteral("cti")][QStringLiteral("counts")][QStringLiteral("labels")][2][1].toInt(), 1)
      << "사용: one busy channel";
  delete r;
}

TEST_F(BoardConsoleTest, APortInUseIsSaidOnceAndTheConsoleRunsOn) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, static_cast<quint16>(boardPort_)));
  WriteBoardConfig();
  Show();
  EXPECT_EQ(win_->webBoard, nullptr);
  const std::string text = "웹 상황판을 열 수 없습니다: 127.0.0.1:" + std::to_string(boardPort_) +
                           " (포트를 이미 사용 중입니다). 상황판 없이 계속합니다.";
  ASSERT_EQ(boardMessages_.size(), 1u);
  EXPECT_EQ(boardMessages_[0], text);
  EXPECT_NE(OperationLog().find(Cp(text.c_str())), std::string::npos);
  // The console goes on: its timers run and a poll is made and logged as ever.
  EXPECT_TRUE(win_->timer_LTC->isActive());
  bool polled = false;
  win_->ctiPort = 1;
  win_->SocketSendData([&] { polled = true; });
  EXPECT_TRUE(RunUntil([&] { return polled; }, 8000));
  EXPECT_EQ(boardMessages_.size(), 1u) << "said once";
}

TEST_F(BoardConsoleTest, WrongSettingsAreSaidAndNoBoardIsStarted) {
  WriteConfig("ENABLED=1\r\nPORT=80x\r\n");
  Show();
  EXPECT_EQ(win_->webBoard, nullptr);
  const char text[] = "웹 상황판 설정 오류 [WEB BOARD] PORT=80x: 1부터 65535까지의 숫자여야 합니다";
  ASSERT_EQ(boardMessages_.size(), 1u);
  EXPECT_EQ(boardMessages_[0], text);
  EXPECT_NE(OperationLog().find(Cp(text)), std::string::npos);
}

TEST_F(BoardConsoleTest, ACertificateThatCannotBeReadIsSaidOnceAndNoBoardIsStarted) {
  // Named without a folder: looked for beside Config.ini, and named so in the message.
  WriteConfig(std::string("ENABLED=1\r\nPORT=") + std::to_string(boardPort_) + "\r\nTOKEN=" + kToken +
              "\r\nCERT=board.crt\r\nKEY=board.key\r\n");
  Show();
  EXPECT_EQ(win_->webBoard, nullptr);
  const std::string beside = QFileInfo(QString::fromStdString(config_.read)).dir().filePath(QStringLiteral("board.crt")).toStdString();
  const std::string start = "웹 상황판을 열 수 없습니다: 127.0.0.1:" + std::to_string(boardPort_) + " (CERT=" + beside +
                            ": 인증서를 읽을 수 없습니다";
  ASSERT_EQ(boardMessages_.size(), 1u);
  EXPECT_EQ(boardMessages_[0].rfind(start, 0), 0u) << boardMessages_[0];
  EXPECT_NE(OperationLog().find(Cp(start.c_str())), std::string::npos);
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, static_cast<quint16>(boardPort_))) << "nothing serves in clear";
}

// The page's tiles as they read (lines joined by "\n") and their background colours.
const char kDomTiles[] =
    "JSON.stringify(Array.from(document.querySelectorAll('#%1 .tile')).map(t => "
    "[Array.from(t.children).map(l => l.textContent).join('\\n'), getComputedStyle(t).backgroundColor]))";

QString ConsoleTiles(AdvGrid* grid, int count) {
  QJsonArray all;
  for (int n = 0; n < count; ++n) {
    const int c = n % grid->ColCount(), r = n / grid->ColCount();
    QColor back, font;
    grid->CellColours(c, r, &back, &font);
    all.append(QJsonArray{grid->ShownText(c, r),
                          QStringLiteral("rgb(%1, %2, %3)").arg(back.red()).arg(back.green()).arg(back.blue())});
  }
  return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

TEST_F(BoardConsoleTest, ThePageShowsWhatTheConsoleShowsAndFollowsTheSimulator) {
  StartSimulator();
  vdb::AgentRow evil;
  evil.agentId = "x1";
  evil.agentName = "<img src=x onerror=alert(1)>";
  evil.groupName = Cp("고객상담팀");
  evil.extNo = "4001";
  vdb::AgentRow plain = evil;
  plain.agentId = "a100";
  plain.agentName = Cp("김민준");
  directory_ = {plain, evil};
  ShowServing();
  ASSERT_NE(win_->webBoard, nullptr);

  DevTools chrome;
  QString error;
  ASSERT_TRUE(chrome.Start(1920, 1080, &error)) << error.toStdString();
  const QString url = PageUrl();
  ASSERT_TRUE(chrome.Open(url));
  ASSERT_TRUE(chrome.WaitFor(QStringLiteral("document.querySelectorAll('#cti .tile').length === 240 && "
                                            "document.querySelectorAll('#ivr .tile').length === 120 && "
                                            "document.querySelectorAll('#agents .tile').length === 2"), 15000));

  // The tiles read and are coloured as the console's, before and after the simulator changes.
  const auto same = [&] {
    return chrome.Eval(QString::fromLatin1(kDomTiles).arg(QStringLiteral("cti"))).toString() ==
           ConsoleTiles(win_->advChannlState, kCtiChannels);
  };
  ASSERT_TRUE(RunUntil([&] { return Globals().CtiReplyCount > 0 || win_->eChannelState_Busy->text() != QString(); }, 15000));
  ASSERT_TRUE(RunUntil(same, 10000)) << chrome.Eval(QString::fromLatin1(kDomTiles).arg(QStringLiteral("cti"))).toString().left(600).toStdString()
                                      << "\n" << ConsoleTiles(win_->advChannlState, kCtiChannels).left(600).toStdString();
  const QString before = ConsoleTiles(win_->advChannlState, kCtiChannels);
  ASSERT_TRUE(RunUntil([&] { return ConsoleTiles(win_->advChannlState, kCtiChannels) != before; }, 20000))
      << "the simulator changes its channels every few seconds";
  ASSERT_TRUE(RunUntil(same, 5000)) << "the change reached the page";

  // The counters: the toolbar's counts and the header's figures.
  const QString counts = QStringLiteral("유휴상태 %1|대기 %2|사용 %3|잠김 %4")
                             .arg(win_->eChannelState_Idle->text(), win_->eChannelState_Ready->text(),
                                  win_->eChannelState_Busy->text(), win_->eChannelState_Block->text());
  EXPECT_TRUE(RunUntil([&] {
    return chrome.Eval(QStringLiteral("Array.from(document.querySelectorAll('#ctiBox .count')).map(c => c.textContent).join('|')"))
               .toString() == QStringLiteral("유휴상태 %1|대기 %2|사용 %3|잠김 %4")
                                  .arg(win_->eChannelState_Idle->text(), win_->eChannelState_Ready->text(),
                                       win_->eChannelState_Busy->text(), win_->eChannelState_Block->text());
  }, 5000)) << counts.toStdString();
  win_->Timer_AgentStateTimer();
  EXPECT_TRUE(RunUntil([&] {
    return chrome.Eval(QStringLiteral("[0,1,2,3].map(i => document.querySelector('#fig' + i + ' .value').textContent).join('|')"))
               .toString() == QStringList{win_->pNumOfQueue->text(), win_->pNumOfReady->text(), win_->pNumOfLogin->text(),
                                          win_->pTotCall->text()}.join(QLatin1Char('|'));
  }, 5000));
  EXPECT_EQ(chrome.Eval(QStringLiteral("document.querySelector('#fig1 .caption').textContent")).toString(),
            QStringLiteral("  상담대기"));

  // A name full of markup is text: no element made of it, no script run.
  EXPECT_TRUE(chrome.Eval(QStringLiteral("document.querySelector('#agents .tile[data-id=\"x1\"]').textContent"))
                  .toString()
                  .contains(QStringLiteral("상담원[x1 (<img src=x onerror=alert(1)>)]")));
  EXPECT_EQ(chrome.Eval(QStringLiteral("document.querySelectorAll('img').length")).toInt(-1), 0);
  EXPECT_EQ(chrome.Dialogs(), 0);

  const QByteArray png = chrome.Screenshot();
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  QFile shot(QStringLiteral(BOARD_SHOT_DIR "/board_browser_test.png"));
  if (shot.open(QIODevice::WriteOnly)) shot.write(png);

  // Gone: the page says so, with the time of its last update.
  win_->webBoard.reset();
  EXPECT_TRUE(chrome.WaitFor(QStringLiteral("document.body.classList.contains('offline') && "
                                            "document.getElementById('offline').textContent.startsWith('연결 끊김 · 마지막 갱신 ')"),
                             10000));
  QFile offline(QStringLiteral(BOARD_SHOT_DIR "/board_browser_test_offline.png"));
  if (offline.open(QIODevice::WriteOnly)) offline.write(chrome.Screenshot());
}

// The page draws the tiles' running times itself from when each state started: over several
// polls of the simulator, and over agent rounds, every tile reads as the console's does, times
// included, while the times move and the states mostly stay.
TEST_F(BoardConsoleTest, ThePageDrawsTheRunningTimesAsTheConsoleShowsThemPollAfterPoll) {
  StartSimulator();
  vdb::AgentRow a;
  a.agentId = "a100";
  a.agentName = Cp("김민준");
  a.groupName = Cp("고객상담팀");
  a.extNo = "4001";
  vdb::AgentRow b = a;
  b.agentId = "a101";
  b.agentName = Cp("이서연");
  directory_ = {a, b};
  ShowServing();
  ASSERT_NE(win_->webBoard, nullptr);
  DevTools chrome;
  QString error;
  ASSERT_TRUE(chrome.Start(1920, 1080, &error)) << error.toStdString();
  ASSERT_TRUE(chrome.Open(PageUrl()));
  ASSERT_TRUE(chrome.WaitFor(QStringLiteral("document.querySelectorAll('#cti .tile').length === 240 && "
                                            "document.querySelectorAll('#agents .tile').length === 2"), 15000));

  const auto page = [&](const char* grid) { return chrome.Eval(QString::fromLatin1(kDomTiles).arg(QLatin1String(grid))).toString(); };
  // Each poll's grid, once the page has caught up with it; the page must catch up with every
  // one of them, not only the last.
  std::vector<QJsonArray> seen;
  QString last;
  for (int polls = 0; polls < 5;) {
    ASSERT_TRUE(RunUntil([&] { return ConsoleTiles(win_->advChannlState, kCtiChannels) != last; }, 15000)) << "a poll";
    QString console = ConsoleTiles(win_->advChannlState, kCtiChannels);
    ASSERT_TRUE(RunUntil([&] {
      console = ConsoleTiles(win_->advChannlState, kCtiChannels);
      return page("cti") == console;
    }, 2500)) << "poll " << polls << "\npage:    " << page("cti").left(400).toStdString()
              << "\nconsole: " << console.left(400).toStdString();
    if (console == last) continue;
    last = console;
    seen.push_back(QJsonDocument::fromJson(console.toUtf8()).array());
    ++polls;
  }
  // Between the polls some tile stayed in its state while its time ran on: that time the page
  // worked out itself, as the lean changes carry no time.
  int ran = 0;
  const QRegularExpression time(QStringLiteral("\\[(\\d\\d+:\\d\\d:\\d\\d)\\]"));
  for (std::size_t k = 1; k < seen.size(); ++k) {
    for (qsizetype n = 0; n < kCtiChannels; ++n) {
      const QString was = seen[k - 1][n].toArray()[0].toString(), now = seen[k][n].toArray()[0].toString();
      QString wasState = was, nowState = now;
      wasState.remove(time);
      nowState.remove(time);
      if (wasState == nowState && time.match(was).captured(1) != time.match(now).captured(1)) ++ran;
    }
  }
  EXPECT_GT(ran, 100) << "most channels keep their state from one poll to the next";

  // Agent rounds: a time that runs, a new state, and a keep time the server sends as -1.
  const std::vector<std::vector<AgentMonitoringEvent>> rounds = {
      {{"a100", "4001", 11, 75}, {"a101", "4002", 3, 5}},
      {{"a100", "4001", 11, 78}, {"a101", "4002", 3, 8}},
      {{"a100", "4001", 4, 0}, {"a101", "4002", 3, 3725}},
      {{"a100", "4001", 4, -1}, {"a101", "4002", 3, 360000}},
  };
  for (const auto& round : rounds) {
    win_->frmAgent_State->zepa_mononAgentMonitoringData(round);
    QString console;
    EXPECT_TRUE(RunUntil([&] {
      console = ConsoleTiles(win_->frmAgent_State->advAgentState, 2);
      return page("agents") == console;
    }, 5000)) << "page:    " << page("agents").toStdString() << "\nconsole: " << console.toStdString();
  }
  EXPECT_TRUE(page("agents").contains(QStringLiteral("[00:00:00]"))) << "-1 reads 00:00:00, as on the console";
  EXPECT_TRUE(page("agents").contains(QStringLiteral("[100:00:00]")));
}

// What a wall screen needs of the page, measured in the browser: the page fits the screen, every
// tile of a running grid lies on it and shows its lines whole, the type is as large as the
// room allows, and the header's figures grow with the screen.
const char kFitProblems[] = R"JS((() => {
  const W = innerWidth, H = innerHeight, bad = [];
  const de = document.documentElement;
  if (de.scrollWidth > W || de.scrollHeight > H) bad.push("page " + de.scrollWidth + "x" + de.scrollHeight);
  for (const id of ["cti", "ivr", "agents"]) {
    const grid = document.getElementById(id);
    if (grid.offsetParent === null) continue;
    const g = grid.getBoundingClientRect();
    for (const t of grid.querySelectorAll(".tile")) {
      const r = t.getBoundingClientRect();
      if (r.left < 0 || r.top < 0 || r.right > W + 0.5 || r.bottom > H + 0.5) {
        bad.push(id + " tile " + t.dataset.id + " off the screen at " + Math.round(r.bottom)); break;
      }
      if (r.right > g.right + 0.5 || r.bottom > g.bottom + 0.5) {
        bad.push(id + " tile " + t.dataset.id + " hidden below its grid at " + Math.round(r.bottom)); break;
      }
      const cut = [t, ...t.querySelectorAll("*")].find(e => {
        const d = getComputedStyle(e).display;
        return d !== "none" && d !== "contents" && d !== "inline" &&
               (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1);
      });
      if (cut) { bad.push(id + " tile " + t.dataset.id + " cut: " + cut.textContent.trim()); break; }
    }
  }
  const px = id => parseFloat(getComputedStyle(document.querySelector("#" + id + " .tile")).fontSize);
  return JSON.stringify({ bad, cti: px("cti"), agents: px("agents"),
    ivrHeight: document.getElementById("ivrBox").offsetHeight,
    figure: Math.min(...[0, 1, 2, 3].map(i => parseFloat(getComputedStyle(
        document.querySelector("#fig" + i + " .value")).fontSize))) });
})())JS";

TEST_F(BoardConsoleTest, ThePageFitsEveryWallFromXgaToUhd) {
  StartSimulator();
  const char* const names[] = {"김민준", "이서연", "박지후", "최지우", "정하윤", "강도윤"};
  for (int i = 0; i < 24; ++i) {
    vdb::AgentRow a;
    a.agentId = "a" + std::to_string(100 + i);
    a.agentName = Cp(names[i % 6]);
    a.groupName = Cp(i % 2 ? "고객상담팀" : "기술지원팀");
    a.extNo = std::to_string(4001 + i);
    directory_.push_back(a);
  }
  ShowServing();
  ASSERT_NE(win_->webBoard, nullptr);
  // A floor at work: the CTI session up and its agent rounds coming, so no grid has a banner.
  win_->frmAgent_State->zepa_mononLoginOk();
  const auto agentRound = [&] {
    std::vector<AgentMonitoringEvent> round;
    for (int i = 0; i < 24; ++i) round.push_back({"a" + std::to_string(100 + i), std::to_string(4001 + i), i % 16, 3600 + i});
    win_->frmAgent_State->zepa_mononAgentMonitoringData(round);
    win_->frmAgent_State->CheckSession(std::time(nullptr));
  };
  agentRound();
  ASSERT_TRUE(RunUntil([&] { return Globals().CtiReplyCount > 0; }, 15000));

  const struct {
    int w, h;
  } screens[] = {{1024, 768}, {1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  double lastFigure = 0;
  int lastHeight = 0;
  std::unique_ptr<DevTools> fullHd;
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h));
    auto chromeOwner = std::make_unique<DevTools>();
    DevTools& chrome = *chromeOwner;
    QString error;
    ASSERT_TRUE(chrome.Start(screen.w, screen.h, &error)) << error.toStdString();
    agentRound();
    ASSERT_TRUE(chrome.Open(PageUrl()));
    ASSERT_TRUE(chrome.WaitFor(QStringLiteral("document.querySelectorAll('#cti .tile').length === 240 && "
                                              "document.querySelectorAll('#agents .tile').length === 24 && "
                                              "!!document.getElementById('cti').dataset.px"), 15000))
        << chrome.Eval(QStringLiteral("[document.querySelectorAll('#cti .tile').length, "
                                      "document.querySelectorAll('#agents .tile').length, "
                                      "document.getElementById('cti').dataset.px].join(' ')")).toString().toStdString();
    const QJsonObject m = QJsonDocument::fromJson(chrome.Eval(QString::fromLatin1(kFitProblems)).toString().toUtf8()).object();
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m[QStringLiteral("bad")].toArray().isEmpty())
        << QJsonDocument(m[QStringLiteral("bad")].toArray()).toJson().toStdString();
    EXPECT_EQ(m[QStringLiteral("ivrHeight")].toInt(-1), 0) << "the IVR poll is not running";
    const double figure = m[QStringLiteral("figure")].toDouble();
    EXPECT_GE(figure, 0.06 * screen.h) << "header figures";
    if (screen.h > lastHeight) {
      EXPECT_GT(figure, lastFigure) << "the figures grow with the screen";
    }
    lastFigure = figure;
    lastHeight = screen.h;
    if (screen.w == 1920) {
      EXPECT_GE(m[QStringLiteral("cti")].toDouble(), 14) << "CTI tile text";
      EXPECT_GE(m[QStringLiteral("agents")].toDouble(), 20) << "agent tile text";
    }
    QFile shot(QStringLiteral(BOARD_SHOT_DIR "/board_fit_%1x%2.png").arg(screen.w).arg(screen.h));
    if (shot.open(QIODevice::WriteOnly)) shot.write(chrome.Screenshot());
    if (screen.w == 1920) fullHd = std::move(chromeOwner);
  }
  // The console gone: the bar that says so takes its room from the grids, which fit again
  // (1920x1080 has the least room to spare).
  ASSERT_TRUE(fullHd);
  win_->webBoard.reset();
  ASSERT_TRUE(fullHd->WaitFor(QStringLiteral("document.body.classList.contains('offline')"), 10000));
  const QJsonObject gone = QJsonDocument::fromJson(fullHd->Eval(QString::fromLatin1(kFitProblems)).toString().toUtf8()).object();
  EXPECT_TRUE(gone[QStringLiteral("bad")].toArray().isEmpty())
      << "offline: " << QJsonDocument(gone[QStringLiteral("bad")].toArray()).toJson().toStdString();
}

TEST_F(BoardConsoleTest, TheTokenIsRequired) {
  WriteBoardConfig();
  Show();
  ASSERT_NE(win_->webBoard, nullptr);
  DevTools chrome;
  QString error;
  ASSERT_TRUE(chrome.Start(800, 600, &error)) << error.toStdString();
  for (const QString& query : {QString(), QStringLiteral("?token=browser-test-token-0002")}) {
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/state")}) {
      ASSERT_TRUE(chrome.Open(QStringLiteral("http://127.0.0.1:%1%2%3").arg(boardPort_).arg(path, query)));
      EXPECT_EQ(chrome.Eval(QStringLiteral("document.body.innerText.trim()")).toString(),
                QStringLiteral("403 Forbidden: token required"))
          << path.toStdString() << query.toStdString();
    }
  }
  EXPECT_NE(OperationLog().find(Cp("웹 상황판: 토큰이 없거나 맞지 않는 요청 거절 (127.0.0.1 /state)")), std::string::npos);
}

}  // namespace
}  // namespace vantrik
