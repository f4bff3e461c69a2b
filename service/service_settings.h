// vantrikd's settings file (default /etc/vantrik/vantrikd.ini), in Config.ini's format and
// with the sections of it that concern a service: the web board ("WEB BOARD"), the alarms
// ("ALARM", "ALARM STATE"), the work-start hour ("MON_TIME"), the board's colours (the four
// colour sections), and one of its own:
//
//   [SERVICE]
//   CHANSTAT_CTI_PORT=59401   the channel-status server's CTI port
//   CHANSTAT_IVR_PORT=59402   and its IVR port
//   CTI_PORT=49700            the CTI server's port (the host is the sign-in's server)
//   DB_PORT=53308             the database's port (the host is the sign-in's server)
//   STATS_SECONDS=30          how often the statistics query runs, 10 to 3600
//   VIEWERS=                  most screens watching at once, 1 to 10000, over [WEB BOARD]'s
//                             VIEWERS (a console's, at most 1000): a service serves a floor
//
// Unlike the console, which reads a value it cannot use as its default, the service refuses a
// file with a wrong value, names it, and (when reading again) keeps what it had. Plain C++.
#pragma once

#include <string>

#include "settings/console_state.h"
#include "supervision/alarms.h"
#include "web/board_settings.h"

namespace vantrik {

inline constexpr const char* kServiceSection = "SERVICE";
inline constexpr const char* kDefaultServiceConfig = "/etc/vantrik/vantrikd.ini";

struct ServiceSettings {
  BoardSettings board;
  AlarmSettings alarms;
  int workStartHour = 8;
  int fontColours[kColourPairs] = {};
  int backColours[kColourPairs] = {};
  int agentFontColours[kColourPairs] = {};
  int agentBackColours[kColourPairs] = {};
  int chanstatCtiPort = 59401;
  int chanstatIvrPort = 59402;
  int ctiPort = 49700;
  int dbPort = 53308;
  int statsSeconds = 30;
};

constexpr int kServiceMaxViewers = 10000;

constexpr int kServiceSettingsOk = 0;
constexpr int kServiceSettingsUnreadable = -1;  // the file cannot be read
constexpr int kServiceSettingsBad = -2;         // a value is wrong: *error names it

// Reads the file's text. *error (UTF-8) says what is wrong, e.g. "[SERVICE] CTI_PORT=0: 1부터
// 65535까지의 숫자여야 합니다"; *settings is only set when the whole text is good.
int ParseServiceSettings(const std::string& text, ServiceSettings* settings, std::string* error);
int ReadServiceSettings(const std::string& path, ServiceSettings* settings, std::string* error);

// Puts the colours and the work-start hour where the board's model reads them.
void ApplyServiceSettings(const ServiceSettings& settings, ConsoleState* state);

}  // namespace vantrik
