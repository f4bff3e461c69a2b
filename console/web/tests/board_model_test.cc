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
#include "supervision/health_text.h"
#include "web/board_model.h"

namespace vantrik {
namespace {

// Converts a UTF-8 literal with platform::Utf8ToCp949 so the fixtures hold text in the encoding
// the model reads from the console's tables. A failed conversion fails the current test through
// EXPECT_TRUE, but whatever out holds is still returned.
std::string Cp(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &out));
  return out;
}

// System colours (the defaults) are read from the application's palette.
void App() {
  // QGuiApplication keeps references to argc and argv for as long as it lives, so both must be
  // static and outlive every test.
  static int argc = 1;
  static char arg0[] = "board_model_test";
  static char* argv[] = {arg0, nullptr};
  // The lambda runs once per process, so all tests share one application, and it is never deleted.
  // The offscreen platform is set before construction so the tests need no display.
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// An unparseable or non-object document gives an empty QJsonObject. Later lookups then find
// missing keys instead of failing here.
QJsonObject Json(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// The tile's lines as it reads, bold runs in braces.
std::string Read(const QJsonValue& tile) {
  // Each line is an array of runs, and each run is [text, bold]. Bold runs are wrapped in braces
  // and every line ends in a newline, so an empty line reads as "\n". Example: runs ["  ",0],
  // ["001",1], [". 대기중 ...",0] read as "  {001}. 대기중 ...\n".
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

// Every test starts from idle CTI and IVR channels, one agent, inputs pointing at the fixture's
// own tables, and a fixed clock.
class BoardModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // Channels are filled by their numbers 1 through kCtiChannels. The tests address channels by
    // these numbers, and deltas key tiles by them as strings.
    for (int n = 1; n <= kCtiChannels; ++n) g_.CtiChannels[static_cast<std::size_t>(n)] = {n, 0, 0, Cp("대기중 ..."), "--No Information--"};
    for (int n = 1; n <= kIvrChannels; ++n) g_.IvrChannels[static_cast<std::size_t>(n)] = {n, 0, 0, Cp("대기중 ..."), "--No Information--"};
    RAgentState a;
    a.AgentId = "a100";
    a.AgentName = Cp("김민준");
    a.GroupName = Cp("고객상담팀");
    a.Extension = "4001";
    // Load replaces the whole table with this one row. The full state shows it as tile index 0,
    // and deltas key it as "1".
    agents_.Load({a});
    in_.console = &g_;
    in_.agents = &agents_;
    in_.health = &health_;
    in_.alarms = &alarms_;
    in_.trend = &trend_;
    // A fixed now keeps durations and health time texts the same on every run. Tests that need
    // time to pass move it themselves.
    in_.now = 1700000000;
  }
  // Stores channel n's state, seconds and both texts, passing the texts through Cp, as the next
  // Update with kCti will read them.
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
  // Tile 1 reads as an empty first line, the channel number zero-padded to three digits in bold
  // with its state text, the seconds as [hh:mm:ss], and the info text.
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
  // The header carries exactly seven figures and the health list four entries. The captions keep
  // their leading spaces as the console pads them.
  ASSERT_EQ(figures.size(), 7);
  EXPECT_EQ(figures[0][QStringLiteral("caption")].toString(), QStringLiteral("  대기고객"));
  EXPECT_EQ(figures[3][QStringLiteral("caption")].toString(), QStringLiteral(" 금일전체콜"));
  EXPECT_EQ(full[QStringLiteral("health")].toArray().size(), 4);
}

TEST_F(BoardModelTest, OnlyWhatChangedTravelsAndNothingWhenNothingDid) {
  model_.Update(in_, BoardModel::kAll);
  SetChannel(5, 3, 65, "상담원 통화중", "01012345678");
  const QJsonObject d = Json(model_.Update(in_, BoardModel::kCti));
  EXPECT_EQ(d[QStringLiteral("type")].toString(), QStringLiteral("delta"));
  // The kAll Update before this one is the first reading and sends nothing. This delta is
  // therefore the first change, and its seq is 1.
  EXPECT_EQ(d[QStringLiteral("seq")].toInt(), 1);
  const QJsonObject tiles = d[QStringLiteral("cti")][QStringLiteral("tiles")].toObject();
  ASSERT_EQ(tiles.keys(), QStringList{QStringLiteral("5")});
  // 65 seconds reads as [00:01:05]. With the new state text the tile's pair becomes 1.
  EXPECT_EQ(Read(tiles[QStringLiteral("5")]), "\n  {005}. 상담원 통화중\n       [00:01:05]\n       01012345678\n");
  EXPECT_EQ(tiles[QStringLiteral("5")][QStringLiteral("pair")].toInt(), 1);
  EXPECT_FALSE(d.contains(QStringLiteral("ivr")));
  // A second Update with nothing changed returns an empty array and does not advance seq, as the
  // following Full check shows.
  EXPECT_TRUE(model_.Update(in_, BoardModel::kAll).isEmpty());
  EXPECT_EQ(Json(model_.Full())[QStringLiteral("seq")].toInt(), 1) << "the full state is as of the last change";
}

TEST_F(BoardModelTest, TilesPastTheShownCountKeepWhatTheyShowed) {
  model_.Update(in_, BoardModel::kAll);
  // With three tiles shown, channel 10 lies outside the shown range. Its change produces no delta.
  g_.CtiShownCount = 3;
  SetChannel(10, 3, 5, "고객 통화", "x");
  EXPECT_TRUE(model_.Update(in_, BoardModel::kCti).isEmpty()) << "the grid writes entries 1 to 3 only";
  // Once the count covers channel 10 again, its changed state is the only tile in the next delta.
  g_.CtiShownCount = kCtiChannels;
  const QJsonObject d = Json(model_.Update(in_, BoardModel::kCti));
  EXPECT_EQ(d[QStringLiteral("cti")][QStringLiteral("tiles")].toObject().keys(), QStringList{QStringLiteral("10")});
}

// The agent's texts are plain ASCII and are loaded without Cp. The JSON must carry each one
// verbatim, neither escaped nor stripped.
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
  // Figure 3 stays "0" while in_.calls still holds its default value.
  EXPECT_EQ(f[3][QStringLiteral("value")].toString(), QStringLiteral("0")) << "before the first query";
  // With three queued and queueAlarm set, the box is #ff0000. After the queue empties it turns
  // #000000 even though queueAlarm is still set.
  EXPECT_EQ(h[QStringLiteral("queueBox")].toString(), QStringLiteral("#ff0000"));
  EXPECT_TRUE(h[QStringLiteral("queueAlarm")].toBool());
  // The first field of in_.calls is true, and the four numbers that follow appear as figures 3 to
  // 6. The test checks the first and last of them.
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
  // The last success was 60 seconds ago and the session went down 30 seconds ago. The stale text
  // names the time of that last success, not the time of the failure.
  health_.Succeeded(HealthSource::kCtiSession, in_.now - 60);
  health_.Down(HealthSource::kCtiSession, in_.now - 30);
  h = Json(model_.Update(in_, BoardModel::kHeader))[QStringLiteral("header")].toObject();
  EXPECT_TRUE(h[QStringLiteral("agentsStale")].toBool());
  EXPECT_EQ(h[QStringLiteral("agentsStaleText")].toString().toStdString(),
            HealthTimeText(in_.now - 60, in_.now) + " 이후 값");
  // The figure keeps its old value of 3 while marked stale.
  EXPECT_EQ(h[QStringLiteral("figures")].toArray()[0][QStringLiteral("value")].toString(), QStringLiteral("3"));
  health_.Succeeded(HealthSource::kCtiSession, in_.now);
  h = Json(model_.Update(in_, BoardModel::kHeader))[QStringLiteral("header")].toObject();
  EXPECT_FALSE(h[QStringLiteral("agentsStale")].toBool());
  EXPECT_EQ(h[QStringLiteral("agentsStaleText")].toString(), QString());
}

TEST_F(BoardModelTest, AgentAlarmFrameAndStaleBanner) {
  // A limit of 15 for this state text is set against an event keep time of 15 * 60 seconds. The
  // test expects the tile's alarm to be set and its pair to be 4.
  alarms_.stateLimits.push_back({Cp("휴식"), 15});
  model_.Update(in_, BoardModel::kAll);
  AgentMonitoringEvent e{"a100", "4001", 11, 15 * 60};
  agents_.Apply(e, &g_);
  // Three failures within ten seconds of now are expected to give the agents a banner and to show
  // the fourth health entry's word as 끊김.
  for (int i = 0; i < 3; ++i) health_.Failed(HealthSource::kCtiSession, in_.now - 10 + i);
  const QJsonObject d = Json(model_.Update(in_, BoardModel::kAgents | BoardModel::kHealth));
  const QJsonObject agents = d[QStringLiteral("agents")].toObject();
  EXPECT_TRUE(agents[QStringLiteral("tiles")][QStringLiteral("1")][QStringLiteral("alarm")].toBool());
  EXPECT_EQ(agents[QStringLiteral("tiles")][QStringLiteral("1")][QStringLiteral("pair")].toInt(), 4);
  EXPECT_TRUE(agents[QStringLiteral("banner")].toString().endsWith(QStringLiteral(" 이후 갱신되지 않았습니다")));
  EXPECT_EQ(d[QStringLiteral("health")].toArray()[3][QStringLiteral("word")].toString(), QStringLiteral("끊김"));
}

TEST_F(BoardModelTest, TrendKeepsTheLastHourAndSendsNewSamples) {
  // Samples are added every 10 seconds from 4000 seconds back to now. The full state must start no
  // earlier than kBoardTrendSeconds before now and end at now.
  for (int t = 4000; t >= 0; t -= 10) trend_.Add({in_.now - t, 1, 2, 3}, 1);
  model_.Update(in_, BoardModel::kAll);
  const QJsonArray samples = Json(model_.Full())[QStringLiteral("trend")][QStringLiteral("samples")].toArray();
  ASSERT_FALSE(samples.isEmpty());
  EXPECT_GE(samples.first()[0].toInteger(), in_.now - kBoardTrendSeconds);
  EXPECT_EQ(samples.last()[0].toInteger(), in_.now);
  in_.now += 100;
  trend_.Add({in_.now, 7, 8, 9}, 1);
  // After the clock moves 100 seconds and one sample is added, the delta's add list holds only
  // that sample as [time, value, value, value].
  const QJsonObject t = Json(model_.Update(in_, BoardModel::kTrend))[QStringLiteral("trend")].toObject();
  ASSERT_EQ(t[QStringLiteral("add")].toArray().size(), 1);
  EXPECT_EQ(t[QStringLiteral("add")].toArray()[0].toArray(), (QJsonArray{static_cast<qint64>(in_.now), 7, 8, 9}));
  const QJsonArray kept = Json(model_.Full())[QStringLiteral("trend")][QStringLiteral("samples")].toArray();
  // The window's start follows now, so samples older than kBoardTrendSeconds before the new now
  // are gone from the full state.
  EXPECT_GE(kept.first()[0].toInteger(), in_.now - kBoardTrendSeconds) << "the hour slides";
}

TEST_F(BoardModelTest, TheFullStateStaysBoundedWhateverTheTextsFromOutside) {
  // Every text as long and as costly to encode as it can be: quotes, backslashes, control
  // characters, Korean (three bytes each in UTF-8).
  std::string worst;
  // Cycles through a quote, a backslash, a control byte and a Korean syllable, 300 times in all.
  for (int i = 0; i < 300; ++i) worst += (i % 4 == 0 ? "\"" : i % 4 == 1 ? "\\" : i % 4 == 2 ? "\x01" : Cp("한"));
  for (int n = 1; n <= kCtiChannels; ++n) g_.CtiChannels[static_cast<std::size_t>(n)] = {n, 3, 99999, worst, worst};
  for (int n = 1; n <= kIvrChannels; ++n) g_.IvrChannels[static_cast<std::size_t>(n)] = {n, 3, 99999, worst, worst};
  // Every agent row is filled, and each of its text fields is set to the worst text.
  std::vector<RAgentState> rows(kAgentTableSize);
  for (auto& r : rows) r.AgentId = r.AgentName = r.GroupId = r.GroupName = r.Extension = worst;
  agents_.Load(rows);
  // One sample per second across the whole trend window, each with large values.
  for (int t = kBoardTrendSeconds; t >= 0; --t) trend_.Add({in_.now - t, 99999, 99999, 99999}, 1);
  model_.Update(in_, BoardModel::kAll);
  const QByteArray full = model_.Full();
  // The whole full state must stay under kBoardMessageMax and must still parse.
  EXPECT_LT(full.size(), kBoardMessageMax);
  const QJsonObject o = Json(full);
  ASSERT_FALSE(o.isEmpty());
  // The name is cut to kBoardFieldChars. QString::size counts UTF-16 units, and the Korean
  // syllables count one each.
  EXPECT_EQ(o[QStringLiteral("agents")][QStringLiteral("tiles")][0][QStringLiteral("name")].toString().size(), kBoardFieldChars);
  // Prints the measured size so the margin under the bound shows in the test output.
  std::printf("full state of the worst case: %lld bytes\n", static_cast<long long>(full.size()));
}

}  // namespace
}  // namespace vantrik
