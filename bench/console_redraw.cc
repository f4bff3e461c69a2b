// How long a full CTI redraw takes offscreen: 240 tiles written into the channel grid and
// painted, beside a floor measured in the same run: the same 240 texts as plain items of a
// QTableWidget, painted the same way. Goal: under 15 ms.
//
//   console_redraw [ROUNDS] [--png FILE]
// With --png, also saves a picture of the main window showing a reply with Korean texts, and
// FILE.tiles.png: the tiles' examples (channel tiles of every colour rule, agent tiles with
// states, texts from outside and an overlong text), to compare how the grid draws them.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "agents/agent_tile.h"
#include "codepage.h"
#include "db/dm_mysql.h"
#include "registry.h"
#include "settings/console_state.h"
#include "ui/grid/adv_grid.h"
#include "ui/grid/channel_view.h"
#include "ui/agent_window/frm_agent_state.h"
#include "ui/dialogs/frm_config.h"
#include "ui/main/frm_main.h"
#include "tiles/tile_text.h"

namespace {

std::string Cp(const std::string& utf8) {
  std::string out;
  platform::Utf8ToCp949(utf8, &out);
  return out;
}

// A reply body for 240 channels in round `round`, every tile different from the last round.
std::string Body(int round) {
  static const char* const kStates[] = {"대기중", "상담원 통화중", "고객 대기", "Makecall 발신", "회선대기"};
  std::string body;
  for (int n = 1; n <= 240; ++n) {
    const int s = (n + round) % 5;
    body += std::to_string(n) + "~" + std::to_string(s % 4) + "~" + std::to_string(n * 13 + round) + "~" +
            kStates[s] + "~" + (s == 0 ? "-" : "010-" + std::to_string(1000 + n)) + "~";
  }
  return Cp(body);
}

// CPU time of the whole process, so that other programs on a busy machine do not count.
double CpuMs() {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The tiles' examples, channel tiles in the console's 96 x 64 cells above agent tiles in its
// 100 x 100 cells, in the demo's colours, on a white page.
QImage TilePicture() {
  using namespace vantrik;
  static const int kBack[] = {15657444, 14217429, 11069695, 16573395};
  static const int kFont[] = {4602414, 2121243, 17258, 9058829};
  static const int kAgentBack[] = {14736601, 16509660, 16244202, 13628111, 12579839,
                                   12574207, 16183245, 14865655, 800447};
  static const int kAgentFont[] = {5985358, 9518347, 9180234, 2121243, 20331,
                                   14970, 6706432, 4530043, 16777215};
  for (int i = 0; i < 4; ++i) {
    Globals().BackColors[i] = kBack[i];
    Globals().FontColors[i] = kFont[i];
  }
  for (int i = 0; i < 9; ++i) {
    Globals().AgentBackColors[i] = kAgentBack[i];
    Globals().AgentFontColors[i] = kAgentFont[i];
  }
  struct Channel {
    int no, seconds;
    const char* state;
    const char* info;
  };
  static const Channel kChannels[] = {
      {1, 0, "대기중 ...", "--No Information--"}, {2, 65, "Makecall", "x"},
      {3, 3725, "상담원 연결", "고객 010"},          {4, 1, "makecall", "y"},
      {5, 12, "회선대기", "-"},                      {6, 359999, "고객 대기 (큐)", "010-6663-1228 긴 정보 문자열"},
  };
  AdvGrid channels(nullptr);
  channels.SetCellColourRule(ChannelTileColours);
  channels.SetColCount(6);
  channels.SetRowCount(1);
  channels.resize(6 * 96 + 20, 64 + 20);
  int c = 0;
  for (const Channel& ch : kChannels) {
    RecReadData e;
    e.ChannelNo = ch.no;
    e.Seconds = ch.seconds;
    e.StateText = Cp(ch.state);
    e.InfoText = Cp(ch.info);
    channels.SetCell(c++, 0, ChannelCellText(e));
  }
  channels.EndUpdate();

  struct Agent {
    const char *id, *name, *group, *ext;
    int state, keep;
  };
  static const Agent kAgents[] = {
      {"a1", "상담원1", "고객상담팀", "3101", 0, 0},
      {"a100", "김민준", "고객상담팀", "4100", 11, 75},
      {"a7", "이서연", "해피콜팀", "3107", 7, 3},
      {"a8", "박지호", "해피콜팀", "3108", 9, 0},
      {"<B>a1", "<img src=x onerror=alert(1)>", "R&D <BR>", "&lt;9", 5, 61},
      {"a9", "최유진", "해피콜팀", "999999999999999999999999999999", 3, 3599},
  };
  AdvGrid agents(nullptr);
  agents.SetCellColourRule(AgentTileColours);
  agents.SetColCount(6);
  agents.SetRowCount(1);
  agents.SetDefaultColWidth(100);
  agents.SetDefaultRowHeight(100);
  agents.resize(6 * 100 + 20, 100 + 20);
  c = 0;
  for (const Agent& a : kAgents) {
    RAgentState s;
    s.AgentId = Cp(a.id);
    s.AgentName = Cp(a.name);
    s.GroupName = Cp(a.group);
    s.Extension = Cp(a.ext);
    s.State = a.state;
    s.KeepTime = a.keep;
    agents.SetCell(c++, 0, AgentCellText(s));
  }
  agents.EndUpdate();

  QImage page(640, 220, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  channels.render(&p, QPoint(4, 4));
  agents.render(&p, QPoint(4, 94));
  return page;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  int rounds = 50;
  const char* png = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) png = argv[++i];
    else rounds = std::max(1, std::atoi(argv[i]));
  }

  using namespace vantrik;
  ConsoleState g;
  g.BackColors[0] = 0x90EE90;
  g.BackColors[1] = 0x00D7FF;
  g.BackColors[2] = 0x8080F0;
  g.BackColors[3] = 0xF0B070;
  for (int i = 0; i < 4; ++i) Globals().BackColors[i] = g.BackColors[i];

  // The grid at a size that shows all 240 tiles, so every one of them is painted.
  AdvGrid grid(nullptr);
  grid.SetCellColourRule(ChannelTileColours);
  grid.SetColCount(8);
  grid.SetRowCount(30);
  grid.resize(8 * 96 + 40, 30 * 64 + 40);
  grid.show();
  QImage target(grid.size(), QImage::Format_ARGB32_Premultiplied);
  ChannelTable table(242);
  InitChannelTable(&table, 240);

  QTableWidget plain(30, 8);
  plain.horizontalHeader()->hide();
  plain.verticalHeader()->hide();
  plain.horizontalHeader()->setDefaultSectionSize(96);
  plain.verticalHeader()->setDefaultSectionSize(64);
  plain.resize(grid.size());
  plain.show();

  std::vector<double> ours, floor, oursCpu, floorCpu, repaintCpu;
  for (int r = 0; r < rounds + 2; ++r) {
    ChannelCounts counts;
    int shown = 240;
    ParseChanstatBody(Body(r), &table, &counts, &shown);
    QElapsedTimer t;
    t.start();
    double cpu = CpuMs();
    RedrawChannelGrid(&grid, 8, 30, table, 240, 240);
    {
      QPainter p(&target);
      grid.render(&p);
    }
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const double msCpu = CpuMs() - cpu;
    // The same tiles painted again: what a repaint costs when no text changed.
    cpu = CpuMs();
    {
      QPainter p(&target);
      grid.render(&p);
    }
    const double repaintMsCpu = CpuMs() - cpu;

    t.start();
    cpu = CpuMs();
    for (int n = 1; n <= 240; ++n) {
      const int c = (n - 1) % 8, row = (n - 1) / 8;
      const QString text = QString::fromUtf8(ChannelCellText(table[static_cast<std::size_t>(n)]).c_str());
      if (QTableWidgetItem* item = plain.item(row, c)) item->setText(text);
      else plain.setItem(row, c, new QTableWidgetItem(text));
    }
    {
      QPainter p(&target);
      plain.render(&p);
    }
    const double floorMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const double floorMsCpu = CpuMs() - cpu;
    if (r >= 2) {  // the first rounds load fonts
      ours.push_back(ms);
      floor.push_back(floorMs);
      oursCpu.push_back(msCpu);
      floorCpu.push_back(floorMsCpu);
      repaintCpu.push_back(repaintMsCpu);
    }
  }
  std::printf("full CTI redraw, 240 tiles written and painted (median of %d): %.2f ms wall, %.2f ms cpu"
              "  (goal < 15 ms)\n", rounds, Median(ours), Median(oursCpu));
  std::printf("floor, 240 plain QTableWidget items written and painted:      %.2f ms wall, %.2f ms cpu\n",
              Median(floor), Median(floorCpu));
  std::printf("repaint of the same 240 tiles, no text changed:                 %.2f ms cpu\n",
              Median(repaintCpu));
  std::printf("worst round: %.2f ms\n", *std::max_element(ours.begin(), ours.end()));

  if (png != nullptr) {
    TdmMySql dm;
    dm.query = [](const vdb::DbSettings&, const vdb::StatsWindow&, const std::string&, vdb::CallStats* out) {
      out->r[0] = 120;
      out->r[3] = 14;
      out->r[1] = 9;
      out->other = 37;
      return static_cast<int>(vdb::kStatsOk);
    };
    ConfigPaths none{"/nonexistent/Config.ini", "/nonexistent/Config.ini"};
    // A registry of its own with the handed-over login "admin".
    char dir[] = "/tmp/vantrik-redraw-XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    setenv("VANTRIK_REGISTRY_DIR", dir, 1);
    HKEY key;
    platform::RegCreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\RUVO", &key, nullptr);
    platform::RegSetValue(key, "app", platform::kRegSz, "V1ZkU2RHRlhORDA9", 17);
    platform::RegCloseKey(key);
    Globals().ServerHost = "127.0.0.1";
    TfrmZEPACTI_Mon win(&dm, none);
    for (int i = 0; i < 4; ++i) Globals().BackColors[i] = g.BackColors[i];
    win.ctiPort = 1;  // nothing answers there; the picture shows the reply below
    win.show();
    while (win.frmIVR_Mon == nullptr) QApplication::processEvents();
    win.timer_LTC->stop();
    win.Timer_CallLog->stop();
    win.Screen_Display(Body(3).substr(0, 3000));
    win.Timer_AgentStateTimer();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    win.grab().save(QString::fromLocal8Bit(png));
    std::printf("picture: %s\n", png);
    // The IVR tab and the colour dialog beside it.
    win.AdvPageControl2->setCurrentIndex(1);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString base = QString::fromLocal8Bit(png);
    win.grab().save(base + QStringLiteral(".ivr.png"));
    TfrmConfig dialog(none, &win);
    dialog.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    dialog.grab().save(base + QStringLiteral(".config.png"));
    TilePicture().save(base + QStringLiteral(".tiles.png"));
    std::printf("pictures: %s.ivr.png, %s.config.png, %s.tiles.png\n", png, png, png);
  }
  return 0;
}
