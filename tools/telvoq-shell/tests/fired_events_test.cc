// What a wait may count: firings since the previous wait for the same event.
#include "fired_events.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ShellFiredEventsTest, AFiringCountsForOneWaitOfItsName) {
  FiredEvents fired;
  EXPECT_FALSE(fired.Take("onLoginOk"));
  fired.Record("onLoginOk");
  fired.Record("onLoginOk");
  EXPECT_TRUE(fired.Take("onloginok"));   // automation's case folding
  EXPECT_FALSE(fired.Take("onLoginOk"));  // both firings were before that wait returned
  fired.Record("onLoginOk");
  EXPECT_TRUE(fired.Take("ONLOGINOK"));
}

TEST(ShellFiredEventsTest, WaitsForDifferentEventsDoNotTakeFromEachOther) {
  FiredEvents fired;
  fired.Record("First");
  fired.Record("Second");
  EXPECT_TRUE(fired.Take("Second"));
  EXPECT_TRUE(fired.Take("First"));
  EXPECT_FALSE(fired.Take("Third"));
  EXPECT_FALSE(fired.Take("First"));
}

}  // namespace
}  // namespace shell
