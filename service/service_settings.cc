/*
 * Reads vantrikd's INI-style settings file. ReadBoardSettings parses the board's section; then the
 * ports, the statistics period, the viewer limit and the work-start hour are range-checked, the
 * alarm keys are validated, and the four colour tables are filled, with defaults for missing keys.
 * The result is built in a local and copied out only when every value has passed, so a bad file
 * leaves the caller's settings as they were, which Reload relies on. ApplyServiceSettings then
 * copies the colours, the hour and the database port into the console state.
 */
#include "service_settings.h"

#include <fstream>
#include <sstream>

#include "settings/profile_file.h"

namespace vantrik {
namespace {

// Indexed like the tables below: even entries are font colours and odd entries are backgrounds.
const char* const kColourSections[4] = {"COLOR", "BACKGROUND", "AGENT COLOR", "AGENT BACKGROUND"};

std::string Named(const char* section, const std::string& key, const std::string& value) {
  return "[" + std::string(section) + "] " + key + "=" + value;
}

// A whole number from `low` to `high` when the key is present; *value keeps its default else.
bool Number(const ProfileFile& p, const char* section, const char* key, int low, int high, int* value,
            std::string* error) {
  const std::string* text = p.Find(section, key);
  if (text == nullptr) return true;
  int v = 0;
  // Bounds are inclusive: for CTI_PORT, "0" or "70000" fail while "1" and "65535" pass.
  if (!ParseProfileInteger(*text, &v) || v < low || v > high) {
    *error = Named(section, key, *text) + ": " + std::to_string(low) + "부터 " + std::to_string(high) +
             "까지의 숫자여야 합니다";
    return false;
  }
  *value = v;
  return true;
}

}  // namespace

int ParseServiceSettings(const std::string& text, ServiceSettings* settings, std::string* error) {
  ProfileFile p;
  p.Parse(text);
  ServiceSettings s;
  if (ReadBoardSettings(p, &s.board, error) != kBoardSettingsOk) {
    *error = "[" + std::string(kBoardSection) + "] " + *error;
    return kServiceSettingsBad;
  }
  if (!Number(p, kServiceSection, "CHANSTAT_CTI_PORT", 1, 65535, &s.chanstatCtiPort, error) ||
      !Number(p, kServiceSection, "CHANSTAT_IVR_PORT", 1, 65535, &s.chanstatIvrPort, error) ||
      !Number(p, kServiceSection, "CTI_PORT", 1, 65535, &s.ctiPort, error) ||
      !Number(p, kServiceSection, "DB_PORT", 1, 65535, &s.dbPort, error) ||
      !Number(p, kServiceSection, "STATS_SECONDS", 10, 3600, &s.statsSeconds, error) ||
      !Number(p, kServiceSection, "VIEWERS", 1, kServiceMaxViewers, &s.board.maxViewers, error) ||
      !Number(p, "MON_TIME", "TIME", 0, 23, &s.workStartHour, error)) {
    return kServiceSettingsBad;
  }
  // These values are only validated; the alarms themselves come from LoadAlarmSettings below.
  int queue = 0, sound = 0;
  if (!Number(p, "ALARM", "QUEUE", 0, kMaxQueueThreshold, &queue, error) ||
      !Number(p, "ALARM", "SOUND", 0, 1, &sound, error)) {
    return kServiceSettingsBad;
  }
  for (const std::string& state : AgentStateTexts()) {
    int minutes = 0;
    if (!Number(p, "ALARM STATE", state.c_str(), 0, kMaxStateMinutes, &minutes, error)) return kServiceSettingsBad;
  }
  s.alarms = LoadAlarmSettings(p);
  int* tables[4] = {s.fontColours, s.backColours, s.agentFontColours, s.agentBackColours};
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < kColourPairs; ++i) {
      const std::string key = std::to_string(i);
      // Font tables default to the pair's own index and background tables to kDefaultBackColour,
      // so a missing [COLOR] 3 gives 3. Any integer is accepted, with no range check.
      int value = t % 2 == 0 ? i : kDefaultBackColour;
      const std::string* given = p.Find(kColourSections[t], key);
      if (given != nullptr && !ParseProfileInteger(*given, &value)) {
        *error = Named(kColourSections[t], key, *given) + ": 색 값이 아닙니다";
        return kServiceSettingsBad;
      }
      tables[t][i] = value;
    }
  }
  *settings = s;
  return kServiceSettingsOk;
}

int ReadServiceSettings(const std::string& path, ServiceSettings* settings, std::string* error) {
  // The whole file is read as bytes and parsed in one go.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": 읽을 수 없습니다";
    return kServiceSettingsUnreadable;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseServiceSettings(text.str(), settings, error);
}

void ApplyServiceSettings(const ServiceSettings& s, ConsoleState* state) {
  for (int i = 0; i < kColourPairs; ++i) {
    state->FontColors[i] = s.fontColours[i];
    state->BackColors[i] = s.backColours[i];
    state->AgentFontColors[i] = s.agentFontColours[i];
    state->AgentBackColors[i] = s.agentBackColours[i];
  }
  state->WorkStartHour = s.workStartHour;
  state->DbPort = s.dbPort;
}

}  // namespace vantrik
