/*
 * Turns what the console shows into the web board's JSON: header figures, colours, source health,
 * a queue trend and three tile grids (CTI channels, IVR channels, agents). BoardModel holds the
 * last value of each section. Update rereads the sections it is told of and returns one compact
 * "delta" message of what differs, numbered by seq, while Full serialises all it holds and caches
 * the bytes until the next delta. Tiles are kept in full form for the full state, and in a lean
 * form with the running time replaced by its start, against which deltas are computed. The first
 * Update reads everything and returns nothing.
 */
#include "web/board_model.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstring>

#include "agents/agent_tile.h"
#include "settings/header_figures.h"
#include "settings/seconds_hms.h"
#include "settings/text_cp949.h"
#include "settings/win_colour.h"
#include "supervision/health_text.h"
#include "tiles/tile_markup.h"
#include "tiles/tile_text.h"

namespace vantrik {
namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// A text from outside, cut so that no tile can make a message unbounded.
QString Cut(const QString& text) {
  // Over the limit the text keeps kBoardFieldChars - 1 characters and gains an ellipsis, so the
  // result is exactly kBoardFieldChars long.
  if (text.size() <= kBoardFieldChars) return text;
  return text.left(kBoardFieldChars - 1) + QChar(0x2026);
}

// The same for a plain field: control characters (line ends included) become blanks.
QString Field(const std::string& cp949) {
  QString s = Cut(FromCp949(cp949));
  for (QChar& c : s) {
    // Replaces C0 controls, DEL and the Unicode line and paragraph separators, including every
    // character the tile reader breaks lines at, so the plain field stays on one line.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029)) c = QLatin1Char(' ');
  }
  return s;
}

// The field as the tile text takes it: cut, but with its line ends, which the tile reader
// breaks lines at as the grid does.
std::string TileField(const std::string& cp949) { return ToCp949(Cut(FromCp949(cp949))); }

// The tile's lines as the grid draws them: each a list of [text, bold] runs.
QJsonArray Lines(const std::string& cellCp949, int* pair, bool agent) {
  const QString text = FromCp949(cellCp949);
  const QByteArray utf8 = text.toUtf8();
  const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  *pair = agent ? AgentCellPair(view) : ChannelCellPair(view);
  QJsonArray lines;
  for (const TileLine& line : ParseTileMarkup(text)) {
    QJsonArray runs;
    // Each run travels as a two-element array, bold as 1 or 0.
    for (const TileRun& run : line.runs) runs.append(QJsonArray{run.text, run.bold ? 1 : 0});
    lines.append(runs);
  }
  return lines;
}

// Where the running time `hms`, which starts at byte `timeAt` of the tile's text, stands in
// the lines: [line, run, offset in the run]. Empty when the lines do not hold it there (a
// text from outside that breaks the tile's form), and the time then stays in the lines.
QJsonArray TimeAt(const std::string& cellCp949, std::size_t timeAt, const std::string& hms, const QJsonArray& lines) {
  // The time must sit at byte timeAt exactly; a time at the very start has no run before it to
  // continue.
  if (timeAt == 0 || timeAt + hms.size() > cellCp949.size() || cellCp949.compare(timeAt, hms.size(), hms) != 0) return {};
  // The reader goes left to right, so the lines of what precedes the time are the first
  // lines of the whole, and the time carries on the last run of them.
  const std::vector<TileLine> before = ParseTileMarkup(FromCp949(cellCp949.substr(0, timeAt)));
  // A prefix ending in a line break leaves its last line without runs, so the time would open a
  // run of its own and no position is given.
  if (before.empty() || before.back().runs.empty()) return {};
  const auto line = static_cast<qsizetype>(before.size() - 1);
  const auto run = static_cast<qsizetype>(before.back().runs.size() - 1);
  // The offset counts UTF-16 units of the run. Example: a channel tile's prefix ends with the line
  // of seven blanks and "[", so with a one-line state text the time sits at [2, 0, 8].
  const qsizetype offset = before.back().runs.back().text.size();
  const QString text = lines[line].toArray()[run].toArray()[0].toString();
  // Checked in the whole tile too, since the run there can differ from the prefix's, e.g. when the
  // prefix ends in a bold tag and the time opens a bold run of its own.
  if (text.mid(offset, static_cast<qsizetype>(hms.size())) != QString::fromLatin1(hms.data(), static_cast<qsizetype>(hms.size()))) return {};
  return QJsonArray{line, run, offset};
}

QString Css(int winColour) { return ColourFromWin(winColour).name(); }

QJsonArray Pairs(const int* back, const int* font) {
  QJsonArray pairs;
  // One [back, font] pair of CSS colour names per colour pair index, from the console's Windows
  // colour values.
  for (int i = 0; i < kColourPairs; ++i) pairs.append(QJsonArray{Css(back[i]), Css(font[i])});
  return pairs;
}

QJsonObject Colours(const ConsoleState& g) {
  QJsonObject c;
  c[QStringLiteral("channel")] = Pairs(g.BackColors, g.FontColors);
  c[QStringLiteral("agent")] = Pairs(g.AgentBackColors, g.AgentFontColors);
  // The grid and frame colours are fixed, not taken from the console.
  c[QStringLiteral("grid")] = QJsonArray{QStringLiteral("#c0c0c0"), QStringLiteral("#000000")};
  c[QStringLiteral("alarm")] = QString::fromLatin1(kAlarmColour);
  c[QStringLiteral("frame")] = QStringLiteral("#ff1744");
  return c;
}

QJsonObject Figure(const HeaderFigure& f, const ConsoleState& g, const QString& value) {
  QJsonObject o;
  o[QStringLiteral("caption")] = Utf8(f.caption);
  o[QStringLiteral("value")] = value;
  // agentPair picks the agent or the channel colour table, and pair indexes it.
  o[QStringLiteral("back")] = Css(f.agentPair ? g.AgentBackColors[f.pair] : g.BackColors[f.pair]);
  o[QStringLiteral("font")] = Css(f.agentPair ? g.AgentFontColors[f.pair] : g.FontColors[f.pair]);
  return o;
}

QJsonObject Header(const BoardInputs& in) {
  // Requires in.console; it is read without a check.
  const ConsoleState& g = *in.console;
  QJsonArray figures;
  // The first three header figures are the agent counts and the next four the call figures,
  // matched to kHeaderFigures by position.
  const int agentFigures[3] = {g.QueueCount, g.ReadyCount, g.LoginCount};
  for (int i = 0; i < 3; ++i) figures.append(Figure(kHeaderFigures[i], g, QString::number(agentFigures[i])));
  const int calls[4] = {in.calls.total, in.calls.inbound, in.calls.outbound, in.calls.missed};
  for (int i = 0; i < 4; ++i) {
    // Until the call figures are known each of the four shows 0.
    figures.append(Figure(kHeaderFigures[3 + i], g, in.calls.known ? QString::number(calls[i]) : QStringLiteral("0")));
  }
  QJsonObject h;
  h[QStringLiteral("figures")] = figures;
  h[QStringLiteral("waiting")] = g.QueueCount;
  h[QStringLiteral("ready")] = g.ReadyCount;
  h[QStringLiteral("loggedIn")] = g.LoginCount;
  h[QStringLiteral("queueBox")] = Css(QueueBoxColour(g.QueueCount));
  h[QStringLiteral("queueAlarm")] = in.queueAlarm;
  // The agent figures are old while the CTI session is red; the page marks them.
  const bool stale = in.health != nullptr && AgentFiguresStale(*in.health);
  h[QStringLiteral("agentsStale")] = stale;
  h[QStringLiteral("agentsStaleText")] =
      stale ? QString::fromStdString(AgentFiguresStaleText(*in.health, in.now)) : QString();
  return h;
}

QJsonArray Health(const BoardInputs& in) {
  QJsonArray all;
  for (int i = 0; i < kHealthSources; ++i) {
    const auto source = static_cast<HealthSource>(i);
    // Called only with in.health set, which Update checks.
    const SourceHealth& h = in.health->Get(source);
    const HealthLevel level = in.health->Level(source);
    QJsonObject o;
    o[QStringLiteral("name")] = Utf8(HealthSourceName(source));
    o[QStringLiteral("word")] = Utf8(HealthLevelWord(level));
    o[QStringLiteral("colour")] = QString::fromLatin1(HealthLevelColour(level));
    o[QStringLiteral("lastGood")] = QString::fromUtf8(HealthTimeText(h.lastGood, in.now));
    o[QStringLiteral("failures")] = h.failuresInRow;
    // A source nobody has asked yet (the IVR poll before its start): the page gives it no room.
    o[QStringLiteral("running")] = level != HealthLevel::kIdle;
    all.append(o);
  }
  return all;
}

QString Banner(const BoardInputs& in, HealthSource source) {
  // An empty banner while the source is fresh or no health is given; it compares equal across
  // readings, so nothing is sent for it.
  if (in.health == nullptr || !in.health->Stale(source)) return QString();
  return QString::fromUtf8(StaleBannerText(in.health->Get(source), in.now));
}

QJsonObject Counts(const ChannelCounts& c, const ConsoleState& g) {
  QJsonArray labels;
  const int values[4] = {c.idle, c.ready, c.busy, c.block};
  for (int i = 0; i < 4; ++i) {
    const HeaderFigure& f = kChannelCountLabels[i];
    // Each label is [caption, count, back, font].
    labels.append(QJsonArray{Utf8(f.caption), values[i], Css(g.BackColors[f.pair]), Css(g.FontColors[f.pair])});
  }
  return QJsonObject{{QStringLiteral("labels"), labels}};
}

}  // namespace

QJsonObject ChannelTileJson(const RecReadData& entry) {
  // shown feeds the tile's markup with texts cut but keeping their line ends, while the plain
  // fields below get the cut, one-line form.
  RecReadData shown = entry;
  shown.StateText = TileField(entry.StateText);
  shown.InfoText = TileField(entry.InfoText);
  int pair = -1;
  QJsonObject t;
  t[QStringLiteral("no")] = entry.ChannelNo;
  t[QStringLiteral("state")] = entry.State;
  t[QStringLiteral("seconds")] = entry.Seconds;
  t[QStringLiteral("stateText")] = Field(entry.StateText);
  t[QStringLiteral("info")] = Field(entry.InfoText);
  // Built from shown, so the byte offsets below match the cut texts.
  const std::string cell = ChannelCellText(shown);
  const QJsonArray lines = Lines(cell, &pair, false);
  t[QStringLiteral("lines")] = lines;
  t[QStringLiteral("pair")] = pair;
  // The time stands before "]<BR>       " and the information text.
  const std::string hms = SecondsToHMS(entry.Seconds);
  // tail runs from the time's start to the end: the time, the 12 bytes between it and the
  // information text, and the cut information text; with an 8-byte time and a 4-byte information
  // text it is 24.
  const std::size_t tail = shown.InfoText.size() + std::strlen("]<BR>       ") + hms.size();
  // The size check keeps the unsigned subtraction from wrapping on a cell shorter than its tail.
  t[QStringLiteral("time")] = cell.size() > tail ? TimeAt(cell, cell.size() - tail, hms, lines) : QJsonArray();
  return t;
}

QJsonObject AgentTileJson(const RAgentState& agent, const AlarmSettings* alarms) {
  RAgentState shown = agent;
  shown.AgentId = TileField(agent.AgentId);
  shown.AgentName = TileField(agent.AgentName);
  shown.GroupName = TileField(agent.GroupName);
  shown.Extension = TileField(agent.Extension);
  int pair = -1;
  QJsonObject t;
  t[QStringLiteral("seq")] = agent.Seq;
  t[QStringLiteral("id")] = Field(agent.AgentId);
  t[QStringLiteral("name")] = Field(agent.AgentName);
  t[QStringLiteral("groupId")] = Field(agent.GroupId);
  t[QStringLiteral("group")] = Field(agent.GroupName);
  t[QStringLiteral("extension")] = Field(agent.Extension);
  t[QStringLiteral("state")] = agent.State;
  // The state word is looked up from the state code rather than taken from a field, so it is not
  // cut.
  t[QStringLiteral("stateText")] = FromCp949(CTIStateCodeToString(agent.State));
  t[QStringLiteral("keepTime")] = agent.KeepTime;
  const std::string cell = AgentCellText(shown);
  const QJsonArray lines = Lines(cell, &pair, true);
  t[QStringLiteral("lines")] = lines;
  t[QStringLiteral("pair")] = pair;
  t[QStringLiteral("alarm")] = alarms != nullptr && StateAlarm(*alarms, agent.State, agent.KeepTime);
  // The time closes the tile, before its last "]".
  const std::string hms = SecondsToHMS(agent.KeepTime);
  // Same guard: the time starts hms.size() + 1 bytes from the end.
  t[QStringLiteral("time")] = cell.size() > hms.size() + 1 ? TimeAt(cell, cell.size() - hms.size() - 1, hms, lines) : QJsonArray();
  return t;
}

QJsonObject LeanTile(const QJsonObject& tile, std::time_t at) {
  QJsonObject lean = tile;
  // Only agent tiles carry keepTime, so its presence tells the two kinds apart.
  const bool agent = tile.contains(QStringLiteral("keepTime"));
  const QString key = agent ? QStringLiteral("keepTime") : QStringLiteral("seconds");
  const int seconds = tile[key].toInt();
  lean.remove(key);
  // The texts the lines show travel as the lines show them; the full state has them plain.
  for (const char* shown : {"stateText", "info", "name", "group", "extension"}) lean.remove(QLatin1String(shown));
  // since = at - seconds: at 1000 with 65 seconds it is 935, and a tile whose only change is its
  // ticking time keeps the same since, so its lean form, and the delta, stay empty.
  lean[QStringLiteral("since")] = static_cast<qint64>(at) - seconds;
  const QJsonArray time = tile[QStringLiteral("time")].toArray();
  // With a known position the time's characters are cut from their run, e.g. the run of seven
  // blanks, "[", the time and "]" becomes seven blanks and "[]".
  if (time.size() == 3) {
    QJsonArray lines = tile[QStringLiteral("lines")].toArray();
    QJsonArray line = lines[time[0].toInt()].toArray();
    QJsonArray run = line[time[1].toInt()].toArray();
    // The width comes from the same seconds that produced the time in the tile, so it matches the
    // text TimeAt found.
    const auto width = static_cast<qsizetype>(SecondsToHMS(seconds).size());
    run[0] = run[0].toString().remove(time[2].toInt(), width);
    // QJsonArray values are copies, so the edited run, then its line, are written back level by
    // level.
    line[time[1].toInt()] = run;
    lines[time[0].toInt()] = line;
    lean[QStringLiteral("lines")] = lines;
  }
  return lean;
}

namespace {

// The fields of `now` that differ from `before`: what a viewer holding `before` is sent.
// Of the lines, only those that changed, by index ({"1": line}), while their number stays.
QJsonObject Changes(const QJsonObject& before, const QJsonObject& now) {
  QJsonObject d;
  for (auto it = now.begin(); it != now.end(); ++it) {
    const QJsonValue was = before.value(it.key());
    // A key only in before yields nothing; one equal in both is skipped.
    if (was == it.value()) continue;
    if (it.key() == QLatin1String("lines") && was.isArray() && was.toArray().size() == it.value().toArray().size()) {
      const QJsonArray a = was.toArray(), b = it.value().toArray();
      QJsonObject lines;
      for (qsizetype i = 0; i < b.size(); ++i) {
        if (a[i] != b[i]) lines[QString::number(i)] = b[i];
      }
      d[it.key()] = lines;
      continue;
    }
    d[it.key()] = it.value();
  }
  return d;
}

}  // namespace

QJsonArray BoardModel::TrendSamples(const BoardInputs& in, std::time_t after) {
  QJsonArray samples;
  if (in.trend == nullptr) return samples;
  // after + 1 skips the sample already sent at trendLast_; the window bound keeps the first
  // reading to the last kBoardTrendSeconds.
  const std::time_t from = std::max(after + 1, in.now - kBoardTrendSeconds);
  for (const TrendSample& s : in.trend->Since(from)) {
    samples.append(QJsonArray{static_cast<qint64>(s.at), s.waiting, s.ready, s.loggedIn});
    // trendLast_ advances to the newest sample read, which the next call starts after.
    trendLast_ = std::max(trendLast_, s.at);
  }
  return samples;
}

void BoardModel::ReadChannels(const BoardInputs& in, bool cti, bool tiles, QJsonObject* delta) {
  const ConsoleState& g = *in.console;
  // Each grid keeps its full tiles, their lean forms, counts, banner and reading time between
  // calls.
  Grid& grid = cti ? cti_ : ivr_;
  QJsonObject d;
  if (tiles) {
    const ChannelTable& table = cti ? g.CtiChannels : g.IvrChannels;
    const int limit = cti ? kCtiChannels : kIvrChannels;
    // As the grid: entries past the shown count keep what they showed, their time too.
    const int shown = std::min(limit, cti ? g.CtiShownCount : g.IvrShownCount);
    QJsonObject changed;
    // The table is indexed from 1 (entry n is tile n, held at n - 1), and its size can end the
    // loop before limit.
    for (int n = 1; n <= limit && n < static_cast<int>(table.size()); ++n) {
      const auto i = static_cast<qsizetype>(n - 1);
      // A tile past the shown count that is already held is kept as it was, full form included.
      const QJsonObject tile = i < grid.tiles.size() && n > shown ? grid.tiles[i].toObject()
                                                                  : ChannelTileJson(table[static_cast<std::size_t>(n)]);
      const QJsonObject lean = LeanTile(tile, in.now);
      if (i < grid.tiles.size()) {
        const QJsonObject c = Changes(grid.lean[i].toObject(), lean);
        // The full form is stored even without a change, so the full state carries current times.
        grid.tiles[i] = tile;
        if (c.isEmpty()) continue;
        grid.lean[i] = lean;
        changed[QString::number(n)] = c;
      } else {
        // A tile not held yet is only appended, not sent: on the first reading the grid fills here
        // and viewers get it through the full state.
        grid.tiles.append(tile);
        grid.lean.append(lean);
      }
    }
    if (!changed.isEmpty()) d[QStringLiteral("tiles")] = changed;
    // The reading time goes out only when it moved; the assignment also records it.
    if (grid.at != in.now) d[QStringLiteral("at")] = static_cast<qint64>(grid.at = in.now);
  }
  // Counts and banner are read even when the tiles are not, which is how a health change reaches
  // the banners.
  const QJsonObject counts = Counts(cti ? in.ctiCounts : in.ivrCounts, g);
  const QString banner = Banner(in, cti ? HealthSource::kCtiPoll : HealthSource::kIvrPoll);
  if (counts != grid.counts) d[QStringLiteral("counts")] = grid.counts = counts;
  if (banner != grid.banner) d[QStringLiteral("banner")] = grid.banner = banner;
  if (!d.isEmpty()) (*delta)[cti ? QStringLiteral("cti") : QStringLiteral("ivr")] = d;
}

void BoardModel::ReadAgents(const BoardInputs& in, bool tiles, QJsonObject* delta) {
  const int count = in.agents != nullptr ? in.agents->AgentCount() : 0;
  QJsonObject d;
  // A different agent count rebuilds the grid and sends it whole under "all", in full form, rather
  // than as per-index changes.
  if (tiles && count != agents_.tiles.size()) {
    // A directory read again: the whole grid anew, in the full state's form.
    QJsonArray all, lean;
    for (int k = 1; k <= count; ++k) {
      const QJsonObject tile = AgentTileJson(in.agents->Entry(k), in.alarms);
      all.append(tile);
      lean.append(LeanTile(tile, in.now));
    }
    agents_.tiles = all;
    agents_.lean = lean;
    d[QStringLiteral("all")] = all;
    d[QStringLiteral("at")] = static_cast<qint64>(agents_.at = in.now);
  } else if (tiles) {
    QJsonObject changed;
    for (int k = 1; k <= count; ++k) {
      // Same count: each agent tile is diffed by index against its lean form and numbered from 1
      // in the delta.
      const QJsonObject tile = AgentTileJson(in.agents->Entry(k), in.alarms);
      const QJsonObject lean = LeanTile(tile, in.now);
      const auto i = static_cast<qsizetype>(k - 1);
      const QJsonObject c = Changes(agents_.lean[i].toObject(), lean);
      agents_.tiles[i] = tile;
      if (c.isEmpty()) continue;
      agents_.lean[i] = lean;
      changed[QString::number(k)] = c;
    }
    if (!changed.isEmpty()) d[QStringLiteral("tiles")] = changed;
    if (agents_.at != in.now) d[QStringLiteral("at")] = static_cast<qint64>(agents_.at = in.now);
  }
  const QString banner = Banner(in, HealthSource::kCtiSession);
  if (banner != agents_.banner) d[QStringLiteral("banner")] = agents_.banner = banner;
  if (!d.isEmpty()) (*delta)[QStringLiteral("agents")] = d;
}

QByteArray BoardModel::Update(const BoardInputs& in, int sections, qint64 changedMs) {
  // Before the first reading every section is read, to build the full state.
  if (!started_) sections = kAll;
  // Only a grid told of is read again: its table's times are as of its last reading, and
  // reading it later would make them look older than the console shows them.
  const int tiles = sections;
  QJsonObject delta;
  if (sections & kHeader) {
    const QJsonObject h = Header(in);
    // Each section is sent only when it differs from what is held, and the new value is kept in
    // the same statement.
    if (h != header_) delta[QStringLiteral("header")] = header_ = h;
  }
  if (sections & kColours) {
    const QJsonObject c = Colours(*in.console);
    if (c != colours_) delta[QStringLiteral("colours")] = colours_ = c;
  }
  if ((sections & kHealth) && in.health != nullptr) {
    const QJsonArray h = Health(in);
    if (h != health_) delta[QStringLiteral("health")] = health_ = h;
    // The banners follow the health of their source.
    sections |= kCti | kIvr | kAgents;
  }
  if (sections & kTrend) {
    const int threshold = in.alarms != nullptr ? in.alarms->queueThreshold : 0;
    QJsonObject t;
    if (!started_) {
      // The first reading stores the window length in minutes and its samples; no trend delta is
      // sent then.
      trend_[QStringLiteral("minutes")] = kBoardTrendSeconds / 60;
      trend_[QStringLiteral("samples")] = TrendSamples(in, 0);
    } else {
      const QJsonArray added = TrendSamples(in, trendLast_);
      if (!added.isEmpty()) {
        // The kept hour slides: old samples leave as new ones come.
        QJsonArray kept = trend_[QStringLiteral("samples")].toArray();
        for (const QJsonValue& v : added) kept.append(v);
        while (!kept.isEmpty() && kept.first().toArray()[0].toInteger() < in.now - kBoardTrendSeconds) kept.removeFirst();
        trend_[QStringLiteral("samples")] = kept;
        t[QStringLiteral("add")] = added;
      }
    }
    // toInt(-1) makes a threshold never stored differ from 0, so the first reading records it.
    if (trend_[QStringLiteral("threshold")].toInt(-1) != threshold) {
      trend_[QStringLiteral("threshold")] = threshold;
      t[QStringLiteral("threshold")] = threshold;
    }
    if (started_ && !t.isEmpty()) delta[QStringLiteral("trend")] = t;
  }
  if (sections & kCti) ReadChannels(in, true, (tiles & kCti) != 0, &delta);
  if (sections & kIvr) ReadChannels(in, false, (tiles & kIvr) != 0, &delta);
  if (sections & kAgents) ReadAgents(in, (tiles & kAgents) != 0, &delta);

  at_ = in.now;
  // The first reading only sets up the state and drops any cached full bytes; viewers get it as
  // the full state, not as a delta.
  if (!started_) {
    started_ = true;
    full_.clear();
    return QByteArray();
  }
  if (delta.isEmpty()) return QByteArray();
  // seq counts deltas, and the full state reports the same number, that of the last delta it
  // includes.
  ++seq_;
  // The cached full bytes are out of date once a delta exists; Full rebuilds them on the next
  // request.
  full_.clear();
  delta[QStringLiteral("type")] = QStringLiteral("delta");
  delta[QStringLiteral("seq")] = static_cast<qint64>(seq_);
  delta[QStringLiteral("at")] = static_cast<qint64>(at_);
  // changed, when the caller passes it, is the time in ms of the oldest change folded into this
  // delta.
  if (changedMs != 0) delta[QStringLiteral("changed")] = changedMs;
  return QJsonDocument(delta).toJson(QJsonDocument::Compact);
}

QJsonObject BoardModel::FullObject() const {
  QJsonObject o;
  o[QStringLiteral("type")] = QStringLiteral("full");
  o[QStringLiteral("seq")] = static_cast<qint64>(seq_);
  o[QStringLiteral("at")] = static_cast<qint64>(at_);
  o[QStringLiteral("header")] = header_;
  o[QStringLiteral("colours")] = colours_;
  o[QStringLiteral("health")] = health_;
  o[QStringLiteral("trend")] = trend_;
  const auto grid = [](const Grid& g, bool counts) {
    QJsonObject x;
    x[QStringLiteral("tiles")] = g.tiles;
    if (counts) x[QStringLiteral("counts")] = g.counts;
    x[QStringLiteral("banner")] = g.banner;
    x[QStringLiteral("at")] = static_cast<qint64>(g.at);
    return x;
  };
  o[QStringLiteral("cti")] = grid(cti_, true);
  o[QStringLiteral("ivr")] = grid(ivr_, true);
  // The agent grid carries no counts in the full state.
  o[QStringLiteral("agents")] = grid(agents_, false);
  return o;
}

QByteArray BoardModel::Full() const {
  // Serialised once per state: the bytes are kept until Update clears them.
  if (full_.isEmpty()) full_ = QJsonDocument(FullObject()).toJson(QJsonDocument::Compact);
  return full_;
}

}  // namespace vantrik
