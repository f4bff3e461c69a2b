// The wallboard: the console full screen for a wall display. The header's figures large, the
// last hour's chart, the health of every source with the latest failure, and the chosen grids
// (CTI channels, IVR channels while their poll runs, agents); no editing controls and no
// boxes. F11 or the toolbar's button opens it, Esc (or F11) leaves it; a right click chooses
// the grids, and the choice is kept in the registry beside the column choices ("Monitor",
// value "Wallboard").
//
// Everything is sized from the screen: the figures grow with its height, every channel is in
// view at once in compact tiles whose type is as large as the room and the longest line seen
// allow, the agents' tiles are as high as their rows and their text scales with the screen
// (20 px on 1920 x 1080). Nothing asks for more room than the screen has, and nothing scrolls.
//
// It draws from the same tables as the console's own windows and is refreshed by the main
// window once a second while it is shown. The tables, the trend, the alarms and the health
// board are the main window's.
#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <array>
#include <ctime>
#include <functional>
#include <memory>

#include "agents/agent_state.h"
#include "chanstat/chanstat_reply.h"
#include "supervision/alarms.h"
#include "supervision/health.h"
#include "supervision/trend.h"

class QLabel;

namespace vantrik {

class AdvGrid;
class FitLabel;
class TileShaper;
class TrendChart;

class WallboardView : public QWidget {
  Q_OBJECT
 public:
  enum Grid { kCtiGrid = 1, kIvrGrid = 2, kAgentGrid = 4 };

  struct Sources {
    const TrendSeries* trend = nullptr;
    const AlarmSettings* alarms = nullptr;
    const HealthBoard* health = nullptr;
    std::function<const AgentTable*()> agents;  // null while there is no agent window
    std::function<bool()> ivrRunning;           // the IVR poll has been started
    std::function<void(bool shown)> shown;      // the wallboard came up or went
  };

  // How `count` tiles share an area: columns, rows and the type's pixel size.
  struct TileFit {
    int cols = 1, rows = 1, pixels = 0;
  };

  explicit WallboardView(const Sources& sources);
  ~WallboardView() override;

  void Open();   // full screen, with the stored choice of grids
  void Leave();
  void Refresh();
  // A failure the console would show in a box: said on the wall while its source is not
  // green again.
  void ShowFailure(HealthSource source, const QString& text);
  // Which grids are chosen (a sum of Grid); stored in the registry.
  void SetGrids(int grids);
  int Grids() const { return grids_; }
  // Columns for `count` tiles of at least `minWidth` pixels across `width`.
  static int ColumnsFor(int width, int minWidth);
  // The agent tiles' text size on a screen `screenHeight` pixels high.
  static int AgentPixels(int screenHeight);
  // The header figures' type on a screen `screenHeight` pixels high.
  static int FigurePixels(int screenHeight);
  // Columns and rows (as width and height) for `count` channel tiles, all of them within `area`
  // and each as large as that allows.
  static QSize ChannelTiles(int count, QSize area);
  // The layout of `count` tiles in `area` whose text block measures `text100` at 100 px
  // (widest line, all lines' height), with the largest type up to `maxPixels` that leaves no
  // line cut.
  static TileFit FitTiles(int count, QSize area, QSizeF text100, int maxPixels);

  std::array<FitLabel*, 3> agentFigures{};  // waiting customers, ready, logged in
  std::array<FitLabel*, 4> callFigures{};   // total, inbound, outbound, missed
  std::array<QLabel*, 7> figureCaptions{};
  std::array<AdvGrid*, 3> grids{};          // CTI, IVR, agents
  std::array<QLabel*, 3> titles{};
  std::array<QLabel*, 3> banners{};
  std::array<QWidget*, 3> boxes{};          // a grid with its title and banner
  std::array<QLabel*, kHealthSources> healthDots{};
  QLabel* failureBanner;                    // the latest failure, while its source is not green
  TrendChart* chart;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ApplyScale();
  void ShowGrids();
  void RefreshHealth(std::time_t now);
  void FillChannels(int which, const ChannelTable& table, int count);
  void FillAgents();
  // The text block of a tile at 100 px in the grids' face.
  QSizeF Measure(const std::string& cp949);

  Sources sources_;
  int grids_ = kCtiGrid | kIvrGrid | kAgentGrid;  // the IVR grid once its poll runs
  int scaledFor_ = 0;  // the height the type was last scaled for
  // The widest and tallest channel tile seen (at 100 px), per channel grid: the type only
  // shrinks when a longer text comes, so it does not jump from second to second.
  std::array<QSizeF, 2> channelText_{};
  std::unique_ptr<TileShaper> measure_;
  struct Failure {
    QString text;
    std::time_t at = 0;
  };
  std::array<Failure, kHealthSources> failures_{};
};

}  // namespace vantrik
