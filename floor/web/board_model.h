// What the web board shows, kept as the messages its viewers get: the full state a viewer
// receives when it connects (and the JSON state endpoint answers), and after each change the
// changes only. A tile's running time travels as the console time its state started
// (`since`) and each grid says when it was last read (`at`): a tile whose state stays costs
// nothing, and the page works the times out as the console shows them. Built from the models the console's own windows draw from (the channel
// tables, the agent table, the health board, the alarms, the trend series), with the tiles'
// texts and colour pairs as the console's tile routines make them; the page draws, it does
// not decide. Format: README, "The web board".
//
// Texts from outside (names, extensions, channel texts) are cut to kBoardFieldChars
// characters and control characters become blanks, so that no message, the full state
// included, exceeds kBoardMessageMax bytes. Qt Core only; lives on the GUI thread.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <ctime>

#include "agents/agent_state.h"
#include "chanstat/chanstat_reply.h"
#include "settings/console_state.h"
#include "supervision/alarms.h"
#include "supervision/health.h"
#include "supervision/trend.h"

namespace vantrik {

constexpr int kBoardFieldChars = 40;
constexpr qsizetype kBoardMessageMax = 1024 * 1024;
constexpr int kBoardTrendSeconds = 60 * 60;

// Today's call figures as the header shows them; `known` false until the first query.
struct BoardCalls {
  bool known = false;
  int total = 0, inbound = 0, outbound = 0, missed = 0;
};

// Where the board reads from; none is owned. `agents` may be null (no agent window yet).
struct BoardInputs {
  const ConsoleState* console = nullptr;
  const AgentTable* agents = nullptr;
  const HealthBoard* health = nullptr;
  const AlarmSettings* alarms = nullptr;
  const TrendSeries* trend = nullptr;
  ChannelCounts ctiCounts, ivrCounts;
  BoardCalls calls;
  bool queueAlarm = false;
  std::time_t now = 0;
};

class BoardModel {
 public:
  enum Section {
    kHeader = 1, kColours = 2, kHealth = 4, kTrend = 8, kCti = 16, kIvr = 32, kAgents = 64,
    kAll = 127,
  };

  // Reads the sections named (a sum of Section) again and returns the message of what
  // changed since the last call, or an empty array when nothing did. The first call reads
  // everything whatever `sections` says and returns nothing: there is no one to tell yet.
  // `changedMs` (wall clock, ms; 0: not given) is when the console applied the change; the
  // message carries it, so a viewer can tell how long the change took to reach it.
  QByteArray Update(const BoardInputs& in, int sections, qint64 changedMs = 0);
  // The full state as of the last Update.
  QByteArray Full() const;
  std::uint64_t Seq() const { return seq_; }

 private:
  QJsonObject FullObject() const;
  // `tiles` false: only the banner and counts, the table has not been read again since.
  void ReadChannels(const BoardInputs& in, bool cti, bool tiles, QJsonObject* delta);
  void ReadAgents(const BoardInputs& in, bool tiles, QJsonObject* delta);
  QJsonArray TrendSamples(const BoardInputs& in, std::time_t after);

  bool started_ = false;
  std::uint64_t seq_ = 0;
  std::time_t at_ = 0;
  QJsonObject header_, colours_;
  QJsonArray health_;
  QJsonObject trend_;         // threshold, minutes, samples of the last hour
  std::time_t trendLast_ = 0;  // the newest sample sent
  struct Grid {
    QJsonArray tiles;   // as the full state has them
    QJsonArray lean;    // the same in the delta form, what the viewers were last sent
    QJsonObject counts;
    QString banner;
    std::time_t at = 0;  // when the tiles were read, by the console's clock
  };
  Grid cti_, ivr_, agents_;
  mutable QByteArray full_;   // cached encoding of the full state; empty when stale
};

// One channel tile: number, state, seconds, state text, information text, the tile's lines
// as the grid draws them, its colour pair (-1: the grid's own colours) and where its running
// time stands in the lines (`time`: [line, run, offset], empty when it cannot be told).
QJsonObject ChannelTileJson(const RecReadData& entry);
// One agent tile, with its alarm frame.
QJsonObject AgentTileJson(const RAgentState& agent, const AlarmSettings* alarms);
// The delta form of a tile read at `at`: `seconds` or `keepTime` become `since` (at minus
// them) and the lines lose the running time that `time` points at.
QJsonObject LeanTile(const QJsonObject& tile, std::time_t at);


}  // namespace vantrik
