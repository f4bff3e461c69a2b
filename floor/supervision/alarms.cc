/*
 * Loads, stores and evaluates the supervisor's alarm settings and builds the alarm tone.
 * AgentStateTexts fixes which state texts, in which order, LoadAlarmSettings reads and
 * WriteAlarmSettings writes. StateAlarm maps a state code to its text and looks up that text's
 * limit. Out-of-range values, from the file or typed, end as 0, meaning no alarm.
 */
#include "supervision/alarms.h"

#include <cmath>
#include <cstdint>

#include "agents/agent_tile.h"

namespace vantrik {
namespace {

constexpr const char* kAlarmSection = "ALARM";
constexpr const char* kStateSection = "ALARM STATE";

void PutLe(std::string* out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

const std::vector<std::string>& AgentStateTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    // Several codes share one text (5 and 6 in the tests), so each text is kept once, at its first
    // code's position.
    for (int code = 0; code <= 32; ++code) {  // 32 stands for every unknown code
      const std::string& text = CTIStateCodeToString(code);
      bool seen = false;
      for (const std::string& s : t) seen = seen || s == text;
      if (!seen) t.push_back(text);
    }
    return t;
  }();
  return texts;
}

bool AlarmSettings::AnyOn() const {
  if (queueThreshold > 0) return true;
  for (const StateLimit& l : stateLimits) {
    if (l.minutes > 0) return true;
  }
  return false;
}

int AlarmSettings::MinutesFor(const std::string& stateText) const {
  for (const StateLimit& l : stateLimits) {
    if (l.stateText == stateText) return l.minutes;
  }
  return 0;
}

AlarmSettings LoadAlarmSettings(const ProfileFile& profile) {
  AlarmSettings s;
  // A value out of range in a hand-edited file counts as no alarm rather than a wrong one.
  const int queue = profile.ReadInteger(kAlarmSection, "QUEUE", 0);
  s.queueThreshold = queue > 0 && queue <= kMaxQueueThreshold ? queue : 0;
  // Only exactly 1 turns the sound on; a hand-edited 7 leaves it off.
  s.sound = profile.ReadInteger(kAlarmSection, "SOUND", 0) == 1;
  for (const std::string& text : AgentStateTexts()) {
    const int minutes = profile.ReadInteger(kStateSection, text, 0);
    s.stateLimits.push_back({text, minutes > 0 && minutes <= kMaxStateMinutes ? minutes : 0});
  }
  return s;
}

void WriteAlarmSettings(const AlarmSettings& settings, ProfileFile* profile) {
  profile->WriteInteger(kAlarmSection, "QUEUE", settings.queueThreshold);
  profile->WriteInteger(kAlarmSection, "SOUND", settings.sound ? 1 : 0);
  for (const std::string& text : AgentStateTexts()) {
    // A text with no limit in `settings` is written as 0, so the file always gets one key per
    // state text.
    profile->WriteInteger(kStateSection, text, settings.MinutesFor(text));
  }
}

bool ParseAlarmNumber(const std::string& text, int max, int* value) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) {
    *value = 0;
    return true;
  }
  const std::size_t e = text.find_last_not_of(" \t");
  long long v = 0;
  for (std::size_t i = b; i <= e; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Checking after every digit keeps `v` from overflowing: with max 999 a twenty-digit text
    // fails at its fourth digit. On false `*value` is left untouched.
    if (v > max) return false;
  }
  *value = static_cast<int>(v);
  return true;
}

bool QueueAlarm(const AlarmSettings& settings, int queueCount) {
  return settings.queueThreshold > 0 && queueCount >= settings.queueThreshold;
}

bool StateAlarm(const AlarmSettings& settings, int stateCode, int keepSeconds) {
  const int minutes = settings.MinutesFor(CTIStateCodeToString(stateCode));
  // A 15-minute limit fires at 900 seconds kept, not at 899.
  return minutes > 0 && keepSeconds >= minutes * 60;
}

const std::string& AlarmToneWave() {
  static const std::string wave = [] {
    constexpr int kRate = 16000;
    constexpr int kSamples = kRate * 6 / 10;  // 0.6 s: two short beeps
    std::string data;
    for (int i = 0; i < kSamples; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // Of 9600 samples, the first 3840 (0.24 s) and those after 5760 sound, with silence between.
      const bool on = (i < kSamples * 4 / 10) || (i > kSamples * 6 / 10);
      const double v = on ? 0.4 * std::sin(2.0 * M_PI * 880.0 * t) : 0.0;
      // The int16 step keeps a negative sample's two's-complement bits for the little-endian
      // write.
      PutLe(&data, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)), 2);
    }
    std::string w = "RIFF";
    // The RIFF size counts everything after this field: the 36 remaining header bytes plus the
    // data.
    PutLe(&w, static_cast<std::uint32_t>(36 + data.size()), 4);
    w += "WAVEfmt ";
    PutLe(&w, 16, 4);
    PutLe(&w, 1, 2);              // PCM
    PutLe(&w, 1, 2);              // mono
    PutLe(&w, kRate, 4);
    PutLe(&w, kRate * 2, 4);      // bytes a second
    PutLe(&w, 2, 2);              // block
    PutLe(&w, 16, 2);             // bits
    w += "data";
    PutLe(&w, static_cast<std::uint32_t>(data.size()), 4);
    return w + data;
  }();
  return wave;
}

}  // namespace vantrik
