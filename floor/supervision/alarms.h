// The supervisor's alarms: waiting customers from a threshold up, and agents too long in a
// state. Off until configured: kept in Config.ini's sections "ALARM" (QUEUE, the threshold;
// SOUND, 1 for a tone at each alarm's onset) and "ALARM STATE" (one key per state text, CP949
// as every text of the console, with the minutes allowed in that state; 0 or missing: none).
// Plain C++.
#pragma once

#include <string>
#include <vector>

#include "settings/profile_file.h"

namespace vantrik {

struct AlarmSettings {
  int queueThreshold = 0;  // 0: no queue alarm
  bool sound = false;
  struct StateLimit {
    std::string stateText;  // CP949, one of the agent state texts
    int minutes = 0;        // 0: none
  };
  std::vector<StateLimit> stateLimits;  // every state text, in the state table's order

  bool AnyOn() const;
  // Minutes allowed in the state whose text is `stateText` (CP949); 0 when none.
  int MinutesFor(const std::string& stateText) const;
};

// Every distinct agent state text (CP949), in the order of the state table.
const std::vector<std::string>& AgentStateTexts();

AlarmSettings LoadAlarmSettings(const ProfileFile& profile);
// Writes every key of both sections.
void WriteAlarmSettings(const AlarmSettings& settings, ProfileFile* profile);

// A value typed by the user: a whole number from 0 to `max`, blanks around it allowed; the
// empty text is 0. False for anything else.
bool ParseAlarmNumber(const std::string& text, int max, int* value);
constexpr int kMaxQueueThreshold = 999;
constexpr int kMaxStateMinutes = 24 * 60;

bool QueueAlarm(const AlarmSettings& settings, int queueCount);
bool StateAlarm(const AlarmSettings& settings, int stateCode, int keepSeconds);

// A short alarm tone as a whole WAVE file (16-bit PCM, mono), made once.
const std::string& AlarmToneWave();

}  // namespace vantrik
