// How long a full CTI redraw takes offscreen: 240 tiles written into the channel grid and
// painted, beside a floor measured in the same run: the same 240 texts as plain items of a
// QTableWidget, painted the same way. Goal: under 15 ms.
//
//   console_redraw [ROUNDS] [--png FILE]
// With --png, also saves a picture of the main window showing a reply with Korean texts.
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

#include "codepage.h"
#include "db/dm_mysql.h"
#include "registry.h"
#include "settings/console_state.h"
#include "ui/adv_grid.h"
#include "ui/channel_view.h"
#include "ui/frm_config.h"
#include "ui/frm_main.h"
#include "ui/tile_text.h"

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
    std::printf("pictures: %s.ivr.png, %s.config.png\n", png, png);
  }
  return 0;
}
