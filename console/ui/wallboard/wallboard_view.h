// The wallboard: the console full screen for a wall display. The header's figures large, the
// last hour's chart, and the chosen grids (CTI channels, IVR channels, agents) with as many
// columns as fit at a readable size; no editing controls. The channel grids show every channel
// at once in compact tiles; the agents' grid is as high as its rows. F11 or the toolbar's button opens it,
// Esc (or F11) leaves it; a right click chooses the grids, and the choice is kept in the
// registry beside the column choices ("Monitor", value "Wallboard").
//
// It draws from the same tables as the console's own windows and is refreshed by the main
// window once a second while it is shown. The tables, the trend, the alarms and the health
// board are the main window's.
#pragma once

#include <QSize>
#include <QWidget>
#include <array>
#include <functional>

#include "agents/agent_state.h"
#include "chanstat/chanstat_reply.h"
#include "supervision/alarms.h"
#include "supervision/health.h"
#include "supervision/trend.h"

class QLabel;

namespace vantrik {

class AdvGrid;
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
  };

  explicit WallboardView(const Sources& sources);

  void Open();   // full screen, with the stored choice of grids
  void Leave();
  void Refresh();
  // Which grids show (a sum of Grid); stored in the registry.
  void SetGrids(int grids);
  int Grids() const { return grids_; }
  // Columns for `count` tiles of at least `minWidth` pixels across `width`.
  static int ColumnsFor(int width, int minWidth);
  // The agent tiles' text size on a screen `screenHeight` pixels high.
  static int AgentPixels(int screenHeight);
  // Columns and rows (as width and height) for `count` channel tiles, all of them within `area`
  // and each as large as that allows.
  static QSize ChannelTiles(int count, QSize area);

  std::array<QLabel*, 3> agentFigures{};  // waiting customers, ready, logged in
  std::array<QLabel*, 4> callFigures{};   // total, inbound, outbound, missed
  std::array<AdvGrid*, 3> grids{};        // CTI, IVR, agents
  std::array<QLabel*, 3> banners{};
  std::array<QWidget*, 3> boxes{};        // a grid with its title and banner
  TrendChart* chart;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FillChannels(int which, const ChannelTable& table, int shown, int limit);
  void FillAgents();

  Sources sources_;
  int grids_ = kCtiGrid | kAgentGrid;
};

}  // namespace vantrik
