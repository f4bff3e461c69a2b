// The web board's messages: the full state holds what the console's grids and header show,
// a change sends only what changed, tiles past the shown count keep what they showed, texts
// from outside stay text, and no message can grow past its bound.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "codepage.h"
#include "settings/seconds_hms.h"
#include "supervision/health_text.h"
#include "web/board_model.h"

namespace vantrik {
namespace {

std::string Cp(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &out));
  return out;
}

// System colours (the defaults) are read from the application's palette.
void App() {
  static int argc = 1;
  static char arg0[] = "board_model_test";
  static char* argv[] = {arg0, nullptr};
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

QJsonObject Json(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// The tile's lines as it reads, bold runs in braces.
std::string Read(const QJsonValue& tile) {
  std::string out;
  for (const QJsonValue& line : tile[QStringLiteral("lines")].toArray()) {
    for (const QJsonValue& run : line.toArray()) {
      const std::string text = run.toArray()[0].toString().toStdString();
      out += run.toArray()[1].toInt() ? "{" + text + "}" : text;
    }
    out += "\n";
  }
  return out;
}

class BoardModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    for (int n = 1; n <= kCtiChannels; ++n) g_.CtiChannels[static_cast<std::size_t>(n)] = {n, 0, 0, Cp("대기중 ..."), "--No Information--"};
    for (int n = 1; n <= kIvrChannels; ++n) g_.IvrChannels[static_cast<std::size_t>(n)] = {n, 0, 0, Cp("대기중 ..."), "--No Information--"};
    RAgentState a;
    a.AgentId = "a100";
    a.AgentName = Cp("김민준");
    a.GroupName = Cp("고객상담팀");
    a.Extension = "4001";
    agents_.Load({a});
    in_.console = &g_;
    in_.agents = &agents_;
    in_.health = &health_;
    in_.alarms = &alarms_;
    in_.trend = &trend_;
    in_.now = 1700000000;
  }
  void SetChannel(int n, int state, int seconds, const char* text, const char* info) {
    g_.CtiChannels[static_cast<std::size_t>(n)] = {n, state, seconds, Cp(text), Cp(info)};
  }

  ConsoleState g_;
  AgentTable agents_;
  HealthBoard health_;
  AlarmSettings alarms_;
  TrendSeries trend_;
  BoardInputs in_;
  BoardModel model_;
};

TEST_F(BoardModelTest, FullStateHoldsTheGridsAsTheConsoleDrawsThem) {
  EXPECT_TRUE(model_.Update(in_, BoardModel::kHeader).isEmpty()) << "nobody to tell of the first reading";
  const QJsonObject full = Json(model_.Full());
  EXPECT_EQ(full[QStringLiteral("type")].toString(), QStringLiteral("full"));
  const QJsonArray cti = full[QStringLiteral("cti")][QStringLiteral("tiles")].toArray();
  ASSERT_EQ(cti.size(), kCtiChannels);
  EXPECT_EQ(full[QStringLiteral("ivr")][QStringLiteral("tiles")].toArray().size(), kIvrChannels);
  EXPECT_EQ(Read(cti[0]), "\n  {001}. 대기중 ...\n       [00:00:00]\n       --No Information--\n");
  EXPECT_EQ(cti[0][QStringLiteral("pair")].toInt(), 0) << "\"대기중\" selects channel pair 0";
  const QJsonArray agents = full[QStringLiteral("agents")][QStringLiteral("tiles")].toArray();
  ASSERT_EQ(agents.size(), 1);
  EXPECT_EQ(Read(agents[0]),
            "\n    {그룹[고객상담팀]}\n\n    상담원[{a100 (김민준)}]\n    내    선[4001]\n    상    태[{로그아웃}]\n"
            "                 [00:00:00]\n");
  EXPECT_EQ(agents[0][QStringLiteral("pair")].toInt(), 0);
  EXPECT_EQ(agents[0][QStringLiteral("name")].toString(), QStringLiteral("김민준"));
  const QJsonArray figures = full[QStringLiteral("header")][QStringLiteral("figures")].toArray();
  ASSERT_EQ(figures.size(), 7);
  EXPECT_EQ(figures[0][QStringLiteral("caption")].toString(), QStringLiteral("  대기고객"));
  EXPECT_EQ(figures[3][QStringLiteral("caption")].toString(), QStringLiteral(" 금일전체콜"));
  EXPECT_EQ(full[QStringLiteral("health")].toArray().size(), 4);
}

// A grid whose poll nobody started takes no room on the page: the health says so.
TEST_F(BoardModelTest, TheHealthSaysWhichSourcesRun) {
  health_.Succeeded(HealthSource::kCtiPoll, in_.now);
  model_.Update(in_, BoardModel::kAll);
  QJsonArray h = Json(model_.Full())[QStringLiteral("health")].toArray();
  EXPECT_TRUE(h[0][QStringLiteral("running")].toBool()) << "the CTI poll answered";
  EXPECT_FALSE(h[1][QStringLiteral("running")].toBool()) << "the IVR poll was never started";
  health_.Failed(HealthSource::kIvrPoll, in_.now);
  h = Json(model_.Update(in_, BoardModel::kHealth))[QStringLiteral("health")].toArray();
  EXPECT_TRUE(h[1][QStringLiteral("running")].toBool()) << "started, failing or not";
}

TEST_F(BoardModelTest, OnlyWhatChangedTravelsAndNothingWhenNothingDid) {
  model_.Update(in_, BoardModel::kAll);
  SetChannel(5, 3, 65, "상담원 통화중", "01012345678");
  const QJsonObject d = Json(model_.Update(in_, BoardModel::kCti));
  EXPECT_EQ(d[QStringLiteral("type")].toString(), QStringLiteral("delta"));
  EXPECT_EQ(d[QStringLiteral("seq")].toInt(), 1);
  const QJsonObject tiles = d[QStringLiteral("cti")][QStringLiteral("tiles")].toObject();
  ASSERT_EQ(tiles.keys(), QStringList{QStringLiteral("5")});
  const QJsonObject t = tiles[QStringLiteral("5")].toObject();
  // Only the lines that changed, by index; the time's line stays, the page puts the time in.
  const QJsonObject lines = t[QStringLiteral("lines")].toObject();
  ASSERT_EQ(lines.keys(), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
  EXPECT_EQ(Read(QJsonObject{{QStringLiteral("lines"), QJsonArray{lines[QStringLiteral("1")], lines[QStringLiteral("3")]}}}),
            "  {005}. 상담원 통화중\n       01012345678\n");
  EXPECT_FALSE(t.contains(QStringLiteral("stateText"))) << "the lines show it";
  EXPECT_FALSE(t.contains(QStringLiteral("time"))) << "where the time stands did not move";
  EXPECT_EQ(t[QStringLiteral("since")].toInteger(), in_.now - 65);
  EXPECT_EQ(t[QStringLiteral("pair")].toInt(), 1);
  EXPECT_FALSE(t.contains(QStringLiteral("seconds")));
  EXPECT_FALSE(d.contains(QStringLiteral("ivr")));
  EXPECT_TRUE(model_.Update(in_, BoardModel::kAll).isEmpty());
  const QJsonObject full = Json(model_.Full());
  EXPECT_EQ(full[QStringLiteral("seq")].toInt(), 1) << "the full state is as of the last change";
  EXPECT_EQ(Read(full[QStringLiteral("cti")][QStringLiteral("tiles")][4]),
            "\n  {005}. 상담원 통화중\n       [00:01:05]\n       01012345678\n") << "the full state as documented";
  EXPECT_EQ(full[QStringLiteral("cti")][QStringLiteral("at")].toInteger(), in_.now);
  EXPECT_EQ(full[QStringLiteral("cti")][QStringLiteral("tiles")][4][QStringLiteral("time")].toArray(), (QJsonArray{2, 0, 8}));
}

// What a channel's next poll costs, by what changed in it: a state that goes on costs nothing
// but the grid's new time; the time a state started moves only when the server's clock and
// the console's disagree; texts travel only when they changed.
TEST_F(BoardModelTest, ATileSendsWhatChangedAndNothingWhileItsStateRunsOn) {
  struct Case {
    const char* what;
    int state, seconds;  // at the next poll, 3 s on; the channel was in state 3 for 65 s
    const char* text;
    const char* info;
    QStringList fields;  // the tile's fields sent, none: the tile is not sent
  };
  const Case cases[] = {
      {"the state runs on", 3, 68, "상담원 통화중", "0101", {}},
      {"the server's clock a second behind", 3, 67, "상담원 통화중", "0101", {QStringLiteral("since")}},
      {"a new information text", 3, 68, "상담원 통화중", "0102", {QStringLiteral("lines")}},
      {"a new state", 2, 0, "고객 통화중", "0101",
       {QStringLiteral("lines"), QStringLiteral("pair"), QStringLiteral("since"), QStringLiteral("state")}},
  };
  for (const Case& c : cases) {
    BoardModel model;
    in_.now = 1700000000;
    SetChannel(7, 3, 65, "상담원 통화중", "0101");
    model.Update(in_, BoardModel::kAll);
    in_.now += 3;
    SetChannel(7, c.state, c.seconds, c.text, c.info);
    const QJsonObject cti = Json(model.Update(in_, BoardModel::kCti))[QStringLiteral("cti")].toObject();
    EXPECT_EQ(cti[QStringLiteral("at")].toInteger(), in_.now) << c.what;
    QStringList sent = cti[QStringLiteral("tiles")][QStringLiteral("7")].toObject().keys();
    sent.sort();
    EXPECT_EQ(sent, c.fields) << c.what;
    // Whatever travelled, the full state a new viewer gets reads as the console does now.
    char hms[16];
    std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", c.seconds / 3600, c.seconds % 3600 / 60, c.seconds % 60);
    EXPECT_NE(Read(Json(model.Full())[QStringLiteral("cti")][QStringLiteral("tiles")][6]).find(std::string("[") + hms + "]"),
              std::string::npos) << c.what;
  }
}

// The header's and health's second-by-second changes do not read the grids again: their
// times are as of their last poll, and must not age between polls.
TEST_F(BoardModelTest, GridsAreReadOnlyWhenTheirTablesWere) {
  SetChannel(2, 3, 10, "상담원 통화중", "x");
  model_.Update(in_, BoardModel::kAll);
  in_.now += 2;
  health_.Succeeded(HealthSource::kDatabase, in_.now);
  const QJsonObject d = Json(model_.Update(in_, BoardModel::kHeader | BoardModel::kHealth | BoardModel::kTrend));
  EXPECT_TRUE(d.contains(QStringLiteral("health")));
  EXPECT_FALSE(d.contains(QStringLiteral("cti")));
  EXPECT_FALSE(d.contains(QStringLiteral("agents")));
  EXPECT_EQ(Json(model_.Full())[QStringLiteral("cti")][QStringLiteral("at")].toInteger(), in_.now - 2);
}

// Where `time` points, the page puts the time back: the lines it gets and the time it draws
// make the console's lines again, whatever the texts from outside do to the tile's lines.
TEST_F(BoardModelTest, TheTimeGoesBackWhereItStood) {
  struct Case {
    const char* text;
    const char* info;
    int seconds;
    bool timed;  // the time can be told apart from the texts
  };
  const Case cases[] = {
      {"대기중 ...", "--No Information--", 0, true},
      {"상담원<BR>통화중", "[00:00:05]", 5, true},      // a line more before the time; a look-alike after it
      {"<B>굵게", "x", 3725, true},                      // bold left open: the time's run is bold
      {"a &lt; b &amp; c", "<BR><BR>", 360000, true},   // entities and hours past 99
      {"x", "y", -15, true},                             // read as 00:00:00
  };
  for (const Case& c : cases) {
    RecReadData e{9, 3, c.seconds, Cp(c.text), Cp(c.info)};
    const QJsonObject full = ChannelTileJson(e);
    const QJsonObject lean = LeanTile(full, 1700000000);
    const QJsonArray w = lean[QStringLiteral("time")].toArray();
    ASSERT_EQ(w.size(), c.timed ? 3 : 0) << c.text;
    EXPECT_EQ(lean[QStringLiteral("since")].toInteger(), 1700000000 - c.seconds);
    QJsonArray lines = lean[QStringLiteral("lines")].toArray();
    QJsonArray line = lines[w[0].toInt()].toArray();
    QJsonArray run = line[w[1].toInt()].toArray();
    run[0] = run[0].toString().insert(w[2].toInt(), QString::fromStdString(SecondsToHMS(c.seconds)));
    line[w[1].toInt()] = run;
    lines[w[0].toInt()] = line;
    EXPECT_EQ(lines, full[QStringLiteral("lines")].toArray()) << c.text;
  }
  RAgentState a;
  a.AgentId = "a1";
  a.AgentName = Cp("이름\n둘");  // a line end from outside breaks the line, as on the console
  a.KeepTime = 75;
  const QJsonObject full = AgentTileJson(a, nullptr);
  const QJsonObject lean = LeanTile(full, 1700000000);
  EXPECT_EQ(lean[QStringLiteral("time")].toArray(), (QJsonArray{7, 0, 18}));
  EXPECT_FALSE(lean.contains(QStringLiteral("keepTime")));
  EXPECT_EQ(lean[QStringLiteral("since")].toInteger(), 1700000000 - 75);
}

TEST_F(BoardModelTest, TilesPastTheShownCountKeepWhatTheyShowed) {
  model_.Update(in_, BoardModel::kAll);
  g_.CtiShownCount = 3;
  SetChannel(10, 3, 5, "고객 통화", "x");
  EXPECT_TRUE(model_.Update(in_, BoardModel::kCti).isEmpty()) << "the grid writes entries 1 to 3 only";
  g_.CtiShownCount = kCtiChannels;
  const QJsonObject d = Json(model_.Update(in_, BoardModel::kCti));
  EXPECT_EQ(d[QStringLiteral("cti")][QStringLiteral("tiles")].toObject().keys(), QStringList{QStringLiteral("10")});
  // A kept tile's time stays as it was shown: at the next poll its start moves with the clock.
  g_.CtiShownCount = 3;
  SetChannel(10, 3, 9, "고객 통화", "x");
  in_.now += 3;
  const QJsonObject kept = Json(model_.Update(in_, BoardModel::kCti))[QStringLiteral("cti")][QStringLiteral("tiles")].toObject();
  EXPECT_EQ(kept[QStringLiteral("10")].toObject(), (QJsonObject{{QStringLiteral("since"), static_cast<qint64>(in_.now - 5)}}));
}

TEST_F(BoardModelTest, MarkupInOutsideTextsIsText) {
  RAgentState a;
  a.AgentId = "x1";
  a.AgentName = "<img src=x onerror=alert(1)>";
  a.GroupName = "<b>g</b>";
  a.Extension = "&amp;";
  agents_.Load({a});
  model_.Update(in_, BoardModel::kAll);
  const QJsonValue tile = Json(model_.Full())[QStringLiteral("agents")][QStringLiteral("tiles")].toArray()[0];
  EXPECT_EQ(tile[QStringLiteral("name")].toString(), QStringLiteral("<img src=x onerror=alert(1)>"));
  const std::string read = Read(tile);
  EXPECT_NE(read.find("{x1 (<img src=x onerror=alert(1)>)}"), std::string::npos) << read;
  EXPECT_NE(read.find("{그룹[<b>g</b>]}"), std::string::npos) << read;
  EXPECT_NE(read.find("내    선[&amp;]"), std::string::npos) << read;
}

TEST_F(BoardModelTest, HeaderFiguresQueueBoxAndAlarm) {
  model_.Update(in_, BoardModel::kAll);
  g_.QueueCount = 3;
  g_.ReadyCount = 5;
  g_.LoginCount = 12;
  in_.queueAlarm = true;
  QJsonObject h = Json(model_.Update(in_, BoardModel::kHeader))[QStringLiteral("header")].toObject();
  const QJsonArray f = h[QStringLiteral("figures")].toArray();
  EXPECT_EQ(f[0][QStringLiteral("value")].toString(), QStringLiteral("3"));
  EXPECT_EQ(f[1][QStringLiteral("value")].toString(), QStringLiteral("5"));
  EXPECT_EQ(f[2][QStringLiteral("value")].toString(), QStringLiteral("12"));
  EXPECT_EQ(f[3][QStringLiteral("value")].toString(), QStringLiteral("0")) << "before the first query";
  EXPECT_EQ(h[QStringLiteral("queueBox")].toString(), QStringLiteral("#ff0000"));
  EXPECT_TRUE(h[QStringLiteral("queueAlarm")].toBool());
  in_.calls = {true, 40, 30, 8, 2};
  g_.QueueCount = 0;
  h = Json(model_.Update(in_, BoardModel::kHeader))[QStringLiteral("header")].toObject();
  EXPECT_EQ(h[QStringLiteral("figures")].toArray()[3][QStringLiteral("value")].toString(), QStringLiteral("40"));
  EXPECT_EQ(h[QStringLiteral("figures")].toArray()[6][QStringLiteral("value")].toString(), QStringLiteral("2"));
  EXPECT_EQ(h[QStringLiteral("queueBox")].toString(), QStringLiteral("#000000"));
}

// While the CTI session is red the agent figures stay as they were, marked as old with their
// time; the mark goes with the session's next good round.
TEST_F(BoardModelTest, AgentFiguresAreMarkedOldWhileTheSessionIsDown) {
  g_.QueueCount = 3;
  QJsonObject h = Json(model_.Update(in_, BoardModel::kAll))[QStringLiteral("header")].toObject();
  EXPECT_FALSE(h[QStringLiteral("agentsStale")].toBool());
  health_.Succeeded(HealthSource::kCtiSession, in_.now - 60);
  health_.Down(HealthSource::kCtiSession, in_.now - 30);
  h = Json(model_.Update(in_, BoardModel::kHeader))[QStringLiteral("header")].toObject();
  EXPECT_TRUE(h[QStringLiteral("agentsStale")].toBool());
  EXPECT_EQ(h[QStringLiteral("agentsStaleText")].toString().toStdString(),
            HealthTimeText(in_.now - 60, in_.now) + " 이후 값");
  EXPECT_EQ(h[QStringLiteral("figures")].toArray()[0][QStringLiteral("value")].toString(), QStringLiteral("3"));
  health_.Succeeded(HealthSource::kCtiSession, in_.now);
  h = Json(model_.Update(in_, BoardModel::kHeader))[QStringLiteral("header")].toObject();
  EXPECT_FALSE(h[QStringLiteral("agentsStale")].toBool());
  EXPECT_EQ(h[QStringLiteral("agentsStaleText")].toString(), QString());
}

TEST_F(BoardModelTest, AgentAlarmFrameAndStaleBanner) {
  alarms_.stateLimits.push_back({Cp("휴식"), 15});
  model_.Update(in_, BoardModel::kAll);
  AgentMonitoringEvent e{"a100", "4001", 11, 15 * 60};
  agents_.Apply(e, &g_);
  for (int i = 0; i < 3; ++i) health_.Failed(HealthSource::kCtiSession, in_.now - 10 + i);
  const QJsonObject d = Json(model_.Update(in_, BoardModel::kAgents | BoardModel::kHealth));
  const QJsonObject agents = d[QStringLiteral("agents")].toObject();
  EXPECT_TRUE(agents[QStringLiteral("tiles")][QStringLiteral("1")][QStringLiteral("alarm")].toBool());
  EXPECT_EQ(agents[QStringLiteral("tiles")][QStringLiteral("1")][QStringLiteral("pair")].toInt(), 4);
  EXPECT_TRUE(agents[QStringLiteral("banner")].toString().endsWith(QStringLiteral(" 이후 갱신되지 않았습니다")));
  EXPECT_EQ(d[QStringLiteral("health")].toArray()[3][QStringLiteral("word")].toString(), QStringLiteral("끊김"));
}

TEST_F(BoardModelTest, TrendKeepsTheLastHourAndSendsNewSamples) {
  for (int t = 4000; t >= 0; t -= 10) trend_.Add({in_.now - t, 1, 2, 3}, 1);
  model_.Update(in_, BoardModel::kAll);
  const QJsonArray samples = Json(model_.Full())[QStringLiteral("trend")][QStringLiteral("samples")].toArray();
  ASSERT_FALSE(samples.isEmpty());
  EXPECT_GE(samples.first()[0].toInteger(), in_.now - kBoardTrendSeconds);
  EXPECT_EQ(samples.last()[0].toInteger(), in_.now);
  in_.now += 100;
  trend_.Add({in_.now, 7, 8, 9}, 1);
  const QJsonObject t = Json(model_.Update(in_, BoardModel::kTrend))[QStringLiteral("trend")].toObject();
  ASSERT_EQ(t[QStringLiteral("add")].toArray().size(), 1);
  EXPECT_EQ(t[QStringLiteral("add")].toArray()[0].toArray(), (QJsonArray{static_cast<qint64>(in_.now), 7, 8, 9}));
  const QJsonArray kept = Json(model_.Full())[QStringLiteral("trend")][QStringLiteral("samples")].toArray();
  EXPECT_GE(kept.first()[0].toInteger(), in_.now - kBoardTrendSeconds) << "the hour slides";
}

TEST_F(BoardModelTest, TheFullStateStaysBoundedWhateverTheTextsFromOutside) {
  // Every text as long and as costly to encode as it can be: quotes, backslashes, control
  // characters, Korean (three bytes each in UTF-8).
  std::string worst;
  for (int i = 0; i < 300; ++i) worst += (i % 4 == 0 ? "\"" : i % 4 == 1 ? "\\" : i % 4 == 2 ? "\x01" : Cp("한"));
  for (int n = 1; n <= kCtiChannels; ++n) g_.CtiChannels[static_cast<std::size_t>(n)] = {n, 3, 99999, worst, worst};
  for (int n = 1; n <= kIvrChannels; ++n) g_.IvrChannels[static_cast<std::size_t>(n)] = {n, 3, 99999, worst, worst};
  std::vector<RAgentState> rows(kAgentTableSize);
  for (auto& r : rows) r.AgentId = r.AgentName = r.GroupId = r.GroupName = r.Extension = worst;
  agents_.Load(rows);
  for (int t = kBoardTrendSeconds; t >= 0; --t) trend_.Add({in_.now - t, 99999, 99999, 99999}, 1);
  model_.Update(in_, BoardModel::kAll);
  const QByteArray full = model_.Full();
  EXPECT_LT(full.size(), kBoardMessageMax);
  const QJsonObject o = Json(full);
  ASSERT_FALSE(o.isEmpty());
  EXPECT_EQ(o[QStringLiteral("agents")][QStringLiteral("tiles")][0][QStringLiteral("name")].toString().size(), kBoardFieldChars);
  std::printf("full state of the worst case: %lld bytes\n", static_cast<long long>(full.size()));
}

}  // namespace
}  // namespace vantrik
