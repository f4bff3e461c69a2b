// What one monitoring round of 100 agents costs the GUI thread: the control's 101 events (the
// summary record and one per agent, every keep time and some states changed) applied to the
// agent window and the grid painted, offscreen. Beside it, the same round as the window has
// always handled it, the grid built again after every single event, then painted once.
// Goal: the round under 10 ms of GUI-thread time.
//
//   agent_cycle [ROUNDS]
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "agents/agent_state.h"
#include "settings/console_state.h"
#include "ui/grid/adv_grid.h"
#include "ui/agent_window/frm_agent_state.h"

namespace {

double ThreadCpuMs() {
  struct timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double P90(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() * 9 / 10];
}

// Round `round`: the summary, then agents L0001..L0100 with their keep times counting up and
// a few states moving.
std::vector<vantrik::AgentMonitoringEvent> Round(int round) {
  static const int kStates[] = {3, 4, 5, 11, 12, 15, 7, 1};
  std::vector<vantrik::AgentMonitoringEvent> events;
  events.push_back({"ADMIN", "100", 40 + round % 5, round % 9});
  for (int i = 1; i <= 100; ++i) {
    char id[8];
    std::snprintf(id, sizeof id, "L%04d", i);
    events.push_back({id, std::to_string(4000 + i), kStates[(i + round / 7) % 8], 3 * round + i});
  }
  return events;
}

// Paints the window as the screen would: every visible tile.
void Paint(QWidget* w, QImage* target) {
  QPainter p(target);
  w->render(&p);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;

  using namespace vantrik;
  TfrmAgent_State::Options options;
  options.hostControl = false;
  options.directory = [](const vdb::DbSettings&, const std::string&, size_t, std::vector<vdb::AgentRow>* rows,
                         size_t* read) {
    for (int i = 1; i <= 100; ++i) {
      char id[8];
      std::snprintf(id, sizeof id, "L%04d", i);
      rows->push_back({id, "Agent " + std::to_string(i), "GL", "GL", std::to_string(4000 + i)});
    }
    *read = rows->size();
    return static_cast<int>(vdb::kDirectoryOk);
  };
  TfrmAgent_State w(options, nullptr);
  w.resize(1000, 560);
  w.show();
  w.FormCreate();
  while (!w.Started()) app.processEvents(QEventLoop::AllEvents, 10);
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  Paint(&w, &image);

  std::vector<double> batched, perEvent;
  int builds = 0;
  for (int r = 1; r <= rounds; ++r) {
    // Alternate which runs first, so that neither always meets a warm cache.
    for (int pass = 0; pass < 2; ++pass) {
      const bool literal = (pass == 0) == (r % 2 == 0);
      const std::vector<AgentMonitoringEvent> events = Round(2 * r + pass);
      const int before = w.GridBuilds();
      const double t0 = ThreadCpuMs();
      if (literal) {
        for (const AgentMonitoringEvent& e : events) w.zepa_mononAgentMonitoringData({e});
      } else {
        w.zepa_mononAgentMonitoringData(events);
      }
      Paint(&w, &image);
      const double ms = ThreadCpuMs() - t0;
      (literal ? perEvent : batched).push_back(ms);
      if (!literal) builds += w.GridBuilds() - before;
    }
  }
  std::printf("agent_cycle: 100 agents, 101 events a round, %d rounds, grid %dx%d, window %dx%d, offscreen\n",
              rounds, Globals().AgentColumns, Globals().AgentRows, w.width(), w.height());
  std::printf("  one build a round (the console):  median %.2f ms, p90 %.2f ms GUI-thread CPU  (goal < 10 ms)\n",
              Median(batched), P90(batched));
  std::printf("  a build per event (literal):      median %.2f ms, p90 %.2f ms GUI-thread CPU\n",
              Median(perEvent), P90(perEvent));
  std::printf("  ratio literal/console: %.1fx; grid builds per round: %.2f\n", Median(perEvent) / Median(batched),
              static_cast<double>(builds) / rounds);
  return 0;
}
