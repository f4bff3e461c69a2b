// How current each source is, the alarms and their settings, and the day's trend series.
#include <gtest/gtest.h>

#include "agents/agent_tile.h"
#include "codepage.h"
#include "supervision/alarms.h"
#include "supervision/health.h"
#include "supervision/trend.h"

namespace vantrik {
namespace {

std::string Cp(const char* utf8) {
  std::string out;
  EXPECT_TRUE(platform::Utf8ToCp949(utf8, &out));
  return out;
}

TEST(HealthBoardTest, GreenAmberRedAndBackAfterOneSuccess) {
  HealthBoard b;
  const HealthSource s = HealthSource::kCtiPoll;
  EXPECT_EQ(b.Level(s), HealthLevel::kIdle);
  b.Succeeded(s, 100);
  EXPECT_EQ(b.Level(s), HealthLevel::kGreen);
  const HealthLevel after[] = {HealthLevel::kAmber, HealthLevel::kAmber, HealthLevel::kRed, HealthLevel::kRed};
  for (int i = 0; i < 4; ++i) {
    b.Failed(s, 103 + 3 * i);
    EXPECT_EQ(b.Level(s), after[i]) << "after " << i + 1 << " failures";
  }
  EXPECT_TRUE(b.Stale(s));
  EXPECT_EQ(b.Get(s).lastGood, 100);
  EXPECT_EQ(b.Get(s).failingSince, 103) << "the first failure of the run";
  b.Succeeded(s, 200);
  EXPECT_EQ(b.Level(s), HealthLevel::kGreen);
  EXPECT_EQ(b.Get(s).failingSince, 0);
  EXPECT_EQ(b.Level(HealthSource::kIvrPoll), HealthLevel::kIdle) << "sources are apart";
}

TEST(HealthBoardTest, DownIsRedAtOnceAndMissedDeadlinesCount) {
  HealthBoard b;
  const HealthSource s = HealthSource::kCtiSession;
  b.Down(s, 50);
  EXPECT_EQ(b.Level(s), HealthLevel::kRed);
  EXPECT_EQ(b.Get(s).lastGood, 0);
  b.Succeeded(s, 60);
  b.SetMissed(s, 1, 65);
  EXPECT_EQ(b.Level(s), HealthLevel::kAmber);
  b.SetMissed(s, 3, 71);
  EXPECT_EQ(b.Level(s), HealthLevel::kRed);
  EXPECT_EQ(b.Get(s).failingSince, 65);
  b.SetMissed(s, 0, 72);  // nothing missed says nothing: only a success makes it green
  EXPECT_EQ(b.Level(s), HealthLevel::kRed);
}

TEST(AlarmSettingsTest, OffWithoutTheSectionsAndRoundTripsThroughTheFile) {
  ProfileFile empty;
  const AlarmSettings none = LoadAlarmSettings(empty);
  EXPECT_FALSE(none.AnyOn());
  EXPECT_FALSE(QueueAlarm(none, 1000));
  EXPECT_FALSE(StateAlarm(none, 11, 100000));
  EXPECT_EQ(none.stateLimits.size(), AgentStateTexts().size());

  AlarmSettings s = none;
  s.queueThreshold = 5;
  s.sound = true;
  for (AlarmSettings::StateLimit& l : s.stateLimits) {
    if (l.stateText == Cp("휴식")) l.minutes = 15;
    if (l.stateText == Cp("통화중")) l.minutes = 20;
  }
  ProfileFile file;
  WriteAlarmSettings(s, &file);
  const AlarmSettings back = LoadAlarmSettings(file);
  EXPECT_EQ(back.queueThreshold, 5);
  EXPECT_TRUE(back.sound);
  EXPECT_EQ(back.MinutesFor(Cp("휴식")), 15);
  EXPECT_EQ(back.MinutesFor(Cp("통화중")), 20);
  EXPECT_EQ(back.MinutesFor(Cp("식사")), 0);
  // The thresholds: from the figure up; a state's limit holds for every code with its text.
  EXPECT_FALSE(QueueAlarm(back, 4));
  EXPECT_TRUE(QueueAlarm(back, 5));
  EXPECT_FALSE(StateAlarm(back, 11, 15 * 60 - 1));
  EXPECT_TRUE(StateAlarm(back, 11, 15 * 60));
  EXPECT_TRUE(StateAlarm(back, 5, 20 * 60));
  EXPECT_TRUE(StateAlarm(back, 6, 20 * 60)) << "6 is 통화중 too";
  EXPECT_FALSE(StateAlarm(back, 12, 100000));
}

TEST(AlarmSettingsTest, HandEditedValuesOutOfRangeAreNoAlarm) {
  ProfileFile file;
  file.WriteInteger("ALARM", "QUEUE", -3);
  file.WriteInteger("ALARM", "SOUND", 7);
  file.WriteInteger("ALARM STATE", Cp("휴식"), 999999);
  const AlarmSettings s = LoadAlarmSettings(file);
  EXPECT_EQ(s.queueThreshold, 0);
  EXPECT_FALSE(s.sound);
  EXPECT_EQ(s.MinutesFor(Cp("휴식")), 0);
}

TEST(AlarmSettingsTest, TypedNumbers) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"", true, 0},     {"  ", true, 0},   {"5", true, 5},     {" 15 ", true, 15}, {"999", true, 999},
               {"1000", false, 0}, {"-1", false, 0}, {"1.5", false, 0}, {"5분", false, 0},  {"0x10", false, 0},
               {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    int v = -7;
    EXPECT_EQ(ParseAlarmNumber(c.text, kMaxQueueThreshold, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(AlarmToneTest, IsAWholePcmWaveFile) {
  const std::string& w = AlarmToneWave();
  ASSERT_GT(w.size(), 44u);
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(w.substr(36, 4), "data");
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(w[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(w[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(w[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(w[at + 3])) << 24;
  };
  EXPECT_EQ(le32(4), w.size() - 8);
  EXPECT_EQ(le32(40), w.size() - 44);
}

TEST(TrendSeriesTest, KeepsTheDayAndAnswersFromATime) {
  TrendSeries t;
  for (int i = 0; i < 10; ++i) t.Add({1000 + i, i, 2 * i, 3 * i}, 20261213);
  t.Add({1005, 99, 99, 99}, 20261213);  // not later than the last: ignored
  EXPECT_EQ(t.size(), 10u);
  const std::vector<TrendSample> last = t.Since(1007);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last[0].at, 1007);
  EXPECT_EQ(last[2].loggedIn, 27);
  EXPECT_TRUE(t.Since(5000).empty());
  t.Add({90000, 1, 1, 1}, 20261214);  // a new day starts afresh
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t.All()[0].waiting, 1);
}

// What a drawn line is made of: per slice of time the first, lowest, highest and last value
// in time order, so a one-second spike survives an hour squeezed into a few pixels.
TEST(TrendSeriesTest, ColumnsKeepEachSlicesEndsAndExtremesInTimeOrder) {
  TrendSeries t;
  // An hour of seconds: waiting is 2, but 0 at 1000+226 and 9 at 1000+234.
  for (int i = 0; i < 3600; ++i) t.Add({1000 + i, i == 226 ? 0 : i == 234 ? 9 : 2, 5, i % 7}, 1);
  const std::vector<TrendPoint> w = t.Columns(1000, 4599, 180, &TrendSample::waiting);
  // Slices of 20 s: a flat one gives its first and last second, the one holding the dip and
  // the spike (the twelfth) all four, the dip first.
  const std::vector<TrendPoint> twelfth = {{1220, 2}, {1226, 0}, {1234, 9}, {1239, 2}};
  ASSERT_EQ(w.size(), 179u * 2 + twelfth.size());
  EXPECT_EQ(std::vector<TrendPoint>(w.begin() + 22, w.begin() + 26), twelfth);
  EXPECT_EQ(w.front(), (TrendPoint{1000, 2}));
  EXPECT_EQ(w.back(), (TrendPoint{4599, 2}));
  for (std::size_t i = 1; i < w.size(); ++i) EXPECT_LT(w[i - 1].at, w[i].at);

  // Rising to 6 and falling to 0 inside one slice: the high comes before the low.
  EXPECT_EQ(t.Columns(1005, 1015, 1, &TrendSample::loggedIn),
            (std::vector<TrendPoint>{{1005, 5}, {1006, 6}, {1007, 0}, {1015, 1}}));

  struct Case {
    std::time_t from, to;
    int columns;
    std::size_t points;
  } cases[] = {
      {1000, 4599, 4000, 3600},  // more columns than samples: every sample once
      {5000, 6000, 10, 0},       // after the last sample
      {2000, 1999, 10, 0},       // an empty span
      {1000, 4599, 0, 0},        // no room to draw
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.Columns(c.from, c.to, c.columns, &TrendSample::ready).size(), c.points) << c.columns;
}

}  // namespace
}  // namespace vantrik
