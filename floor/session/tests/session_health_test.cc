// Which source a health check names as down, and the figures a scraper reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "session/session_health.h"

namespace vantrik {
namespace {

// A case names what happens to a fresh board, the calls that make it happen, and the key
// FirstDownSource must then return ("" for none).
struct DownCase {
  const char* what;
  std::function<void(HealthBoard*)> happen;
  const char* down;
};

TEST(SessionHealthTest, NamesTheFirstSourceThatIsDown) {
  const DownCase cases[] = {
      {"nothing asked yet", [](HealthBoard*) {}, ""},
      {"all answered", [](HealthBoard* b) {
         for (auto s : {HealthSource::kCtiPoll, HealthSource::kIvrPoll, HealthSource::kDatabase, HealthSource::kCtiSession})
           b->Succeeded(s, 100);
       }, ""},
      {"two poll failures are not yet down", [](HealthBoard* b) {
         // Failures at 100 and 103 make two in a row, which is one short of turning a poll source
         // red.
         b->Failed(HealthSource::kCtiPoll, 100);
         b->Failed(HealthSource::kCtiPoll, 103);
       }, ""},
      {"three poll failures are", [](HealthBoard* b) {
         for (int i = 0; i < 3; ++i) b->Failed(HealthSource::kCtiPoll, 100 + i);
       }, "cti_poll"},
      {"the IVR poll", [](HealthBoard* b) {
         for (int i = 0; i < 3; ++i) b->Failed(HealthSource::kIvrPoll, 100 + i);
       }, "ivr_poll"},
      {"one failed query of the database", [](HealthBoard* b) { b->Failed(HealthSource::kDatabase, 100); }, "database"},
      {"the database answers again", [](HealthBoard* b) {
         // A success after the failure clears the database's down state, because its last query
         // decides.
         b->Failed(HealthSource::kDatabase, 100);
         b->Succeeded(HealthSource::kDatabase, 130);
       }, ""},
      {"a refused session", [](HealthBoard* b) { b->Down(HealthSource::kCtiSession, 100); }, "cti_session"},
      {"missed rounds", [](HealthBoard* b) {
         // The session answered at 100 and then missed three rounds by 110; the misses alone make
         // it down.
         b->Succeeded(HealthSource::kCtiSession, 100);
         b->SetMissed(HealthSource::kCtiSession, 3, 110);
       }, "cti_session"},
  };
  // Each case gets a new board, so no failure carries over from one case to the next.
  for (const DownCase& c : cases) {
    HealthBoard board;
    c.happen(&board);
    EXPECT_EQ(FirstDownSource(board), c.down) << c.what;
  }
}

TEST(SessionHealthTest, MetricsAreTypedFamiliesWithTheFigures) {
  HealthBoard board;
  // The IVR poll never succeeds, so it has no age line, while the CTI poll's age comes out as 1042
  // - 1000 = 42 below.
  board.Succeeded(HealthSource::kCtiPoll, 1000);
  for (int i = 0; i < 3; ++i) board.Failed(HealthSource::kIvrPoll, 1000 + i);
  FloorFigures f;
  f.health = &board;
  f.now = 1042;
  f.waiting = 7;
  f.ready = 3;
  f.loggedIn = 12;
  f.callsKnown = true;
  f.callsTotal = 120;
  f.callsMissed = 4;
  f.viewers = 2;
  // 123456789012 needs more than 32 bits, so the expected line holds only if the counter is
  // written at full width.
  f.bytesSent = 123456789012ULL;
  f.viewersDropped = 5;
  const std::string text = MetricsText(f);
  for (const char* line : {
           "# TYPE vantrik_source_up gauge\n",
           "vantrik_source_up{source=\"cti_poll\"} 1\n",
           "vantrik_source_up{source=\"ivr_poll\"} 0\n",
           "vantrik_source_last_good_age_seconds{source=\"cti_poll\"} 42\n",
           "vantrik_waiting_customers 7\n",
           "vantrik_agents_ready 3\n",
           "vantrik_agents_logged_in 12\n",
           "vantrik_calls_today{kind=\"total\"} 120\n",
           "vantrik_calls_today{kind=\"missed\"} 4\n",
           "vantrik_board_viewers 2\n",
           "# TYPE vantrik_board_sent_bytes_total counter\n",
           "vantrik_board_sent_bytes_total 123456789012\n",
           "vantrik_board_viewers_dropped_total 5\n",
       }) {
    // Each expected line includes its "\n", so "logged_in 12" cannot match a sample of 120.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  // A source that never answered has no age; calls unknown have no sample.
  EXPECT_EQ(text.find("source=\"ivr_poll\"} 0\nvantrik_source_last"), std::string::npos);
  // The database was never asked, so it has no age sample either.
  EXPECT_EQ(text.find("last_good_age_seconds{source=\"database\"}"), std::string::npos);
  // With callsKnown false the whole calls family is left out.
  f.callsKnown = false;
  EXPECT_EQ(MetricsText(f).find("vantrik_calls_today"), std::string::npos);
  // Every sample's family is typed before it.
  std::size_t at = 0;
  // The family name from the latest "# TYPE" line; every sample line after it must start with that
  // name.
  std::string typed;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("# TYPE ", 0) == 0) {
      // For "# TYPE vantrik_board_viewers gauge" this takes "vantrik_board_viewers", the text
      // between "# TYPE " and the next space.
      typed = line.substr(7, line.find(' ', 7) - 7);
    } else if (line[0] != '#') {
      EXPECT_EQ(line.rfind(typed, 0), 0u) << line;
    }
  }
}

}  // namespace
}  // namespace vantrik
