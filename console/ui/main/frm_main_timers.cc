// The main window's timers: the CTI channel poll and the parse of its reply, the statistics
// query every five minutes, and the once-a-second supervision (trend, session, health, alarms).
#include <QLabel>
#include <QTimer>
#include <ctime>

#include "chanstat/channel_poll.h"
#include "db/dm_mysql.h"
#include "settings/console_state.h"
#include "settings/text_cp949.h"
#include "sound.h"
#include "supervision/health_text.h"
#include "ui/grid/channel_panel.h"
#include "ui/grid/channel_view.h"
#include "ui/main/frm_ivr_mon.h"
#include "ui/main/frm_main.h"
#include "ui/main/header_counters.h"
#include "ui/wallboard/wallboard_view.h"
#include "ui/widgets/health_bar.h"

namespace vantrik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

void TfrmZEPACTI_Mon::Screen_Display(const std::string& body) {
  try {
    ConsoleState& g = Globals();
    ++g.CtiReplyCount;
    ChannelCounts counts;
    ParseChanstatBody(body, &g.CtiChannels, &counts, &g.CtiShownCount);
    if (g.CtiReplyCount >= 3) {
      g.CtiShownCount = kCtiChannels;
      g.CtiReplyCount = 0;
    }
    Panel1->ShowCounts(counts);
    ctiCounts = counts;
    Init_Screen_Grid();
    BoardChanged(BoardModel::kCti);
  } catch (...) {
    // A reply that cannot be shown leaves the grid as it was.
  }
}

void TfrmZEPACTI_Mon::SocketSendData(std::function<void()> done) {
  const ChanstatRequest req = PollRequestFor(kCtiPollVariant, ctiPort);
  poll_->Start(req, [this, done](const ChanstatResult& result) {
    auto log = [this](const std::string& line) { ShowLogView(1, line); };
    if (result.outcome == ChanstatOutcome::kReply) health.Succeeded(HealthSource::kCtiPoll, std::time(nullptr));
    else health.Failed(HealthSource::kCtiPoll, std::time(nullptr));
    if (LogPollOutcome(kCtiPollVariant, result, log)) Screen_Display(result.body);
    if (done) done();
  });
}

void TfrmZEPACTI_Mon::timer_LTCTimer() {
  timer_LTC->stop();
  if (poll_->Busy()) return;
  try {
    SocketSendData([this] {
      timer_LTC->setInterval(3010);
      timer_LTC->start();
    });
  } catch (...) {
    // Polling stops, as it always has when a poll fails unexpectedly.
  }
}

void TfrmZEPACTI_Mon::Timer_CallLogTimer() {
  Timer_CallLog->stop();
  dm_->SELECT_Tot_Call_log([this](const vdb::CallStats& stats) {
    if (dm_->LastCode() == vdb::kStatsOk) {
      health.Succeeded(HealthSource::kDatabase, std::time(nullptr));
      // The database answers again: a directory that could not be read is read now.
      if (frmAgent_State != nullptr) frmAgent_State->RetryDirectory();
    } else {
      health.Failed(HealthSource::kDatabase, std::time(nullptr));
    }
    Panel12->ShowCallStats(stats);
    callFigures = {true, stats.Total(), stats.Inbound(), stats.Outbound(), stats.Missed()};
    BoardChanged(BoardModel::kHeader);
    Timer_CallLog->setInterval(300000);
    Timer_CallLog->start();
  });
}

void TfrmZEPACTI_Mon::Timer_AgentStateTimer() {
  Supervise();
  const QString staleText = AgentFiguresStale(health)
                                ? QString::fromStdString(AgentFiguresStaleText(health, std::time(nullptr)))
                                : QString();
  Panel12->ShowAgentCounters(queueAlarm_, blink_, staleText);
}

// Once a second: the trend's sample, the session's missed rounds, the status bar and banners,
// the alarms and the tone at an alarm's onset.
void TfrmZEPACTI_Mon::Supervise() {
  const ConsoleState& g = Globals();
  const std::time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  trend.Add({now, g.QueueCount, g.ReadyCount, g.LoginCount},
            (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
  if (frmAgent_State != nullptr) frmAgent_State->CheckSession(now);
  sbHealth->Refresh(health);
  const auto stale = [&](HealthSource s) {
    const SourceHealth& h = health.Get(s);
    return h.lastGood != 0 ? h.lastGood : h.failingSince;
  };
  Panel1->ShowStale(health.Stale(HealthSource::kCtiPoll), stale(HealthSource::kCtiPoll));
  if (frmIVR_Mon != nullptr) {
    frmIVR_Mon->Panel_IVR->ShowStale(health.Stale(HealthSource::kIvrPoll), stale(HealthSource::kIvrPoll));
  }
  if (wallboard != nullptr && wallboard->isVisible()) {
    wallboard->Refresh();
    CopyCallFigures();
  }
  blink_ = !blink_;
  const bool queueAlarm = QueueAlarm(alarms, g.QueueCount);
  BoardChanged(BoardModel::kHeader | BoardModel::kHealth | BoardModel::kTrend);
  int onsets = queueAlarm && !queueAlarm_ ? 1 : 0;
  queueAlarm_ = queueAlarm;
  if (frmAgent_State != nullptr) onsets += frmAgent_State->TakeAlarmOnsets();
  if (onsets > 0) {
    ShowLogView(1, ToCp949(U("알람: %1건 시작 (대기고객 %2)").arg(onsets).arg(g.QueueCount)));
    if (alarms.sound) {
      const std::string& tone = AlarmToneWave();
      platform::PlaySoundMemory(tone.data(), tone.size(), false);
    }
  }
}

}  // namespace vantrik
