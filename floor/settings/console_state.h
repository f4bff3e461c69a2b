// The console's process-wide state: hosts and database settings, the handed-over login, the
// colour tables, the grid geometry, the channel tables and the agent counters. Created at
// start, lives for the whole process, touched only on the GUI thread (workers get copies).
#pragma once

#include <cstdint>
#include <string>

#include "chanstat/chanstat_reply.h"

namespace vantrik {

constexpr int kColourPairs = 9;
constexpr int kCtiChannels = 240;
constexpr int kIvrChannels = 120;
constexpr int kDefaultBackColour = static_cast<int>(0xFF00000Fu);  // system button face
constexpr int kPollTimeoutMs = 5000;

struct ConsoleState {
  std::string ProgramDir;   // folder of the program file, no trailing slash
  std::string ServerHost;   // channel-status and CTI server
  std::string DbHost;
  int DbPort = 53308;
  std::string DbUser = "kq20_adm";
  std::string DbPassword = "?kp7w2%_vault?%&";
  std::string DbName = "kq20";
  std::string CompanyId;
  std::string LoginId;      // CP949, handed over by the manager application
  std::string LoginPassword;
  int WorkStartHour = 8;

  // Windows colour values: red in the low byte, high byte 0xFF for a system colour.
  int FontColors[kColourPairs] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  int BackColors[kColourPairs];
  int AgentFontColors[kColourPairs] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  int AgentBackColors[kColourPairs];

  int CtiColumns = 8, CtiRows = 30;
  int IvrColumns = 8, IvrRows = 23;
  int AgentColumns = 10, AgentRows = 10;
  int CtiColumnChoice = 0, IvrColumnChoice = 0, AgentColumnChoice = 0;

  ChannelTable CtiChannels = ChannelTable(kCtiChannels + 2);  // entries 1..241
  ChannelTable IvrChannels = ChannelTable(kIvrChannels + 2);  // entries 1..121
  int CtiShownCount = kCtiChannels;
  int IvrShownCount = kIvrChannels;
  int CtiReplyCount = 0;

  int QueueCount = 0, ReadyCount = 0, LoginCount = 0;
  int PollTimeout = kPollTimeoutMs;
  bool CtiAgentPanelShown = false;

  ConsoleState();
};

// The one instance of the process. Tests reset it with ResetConsoleState.
ConsoleState& Globals();
void ResetConsoleState();

}  // namespace vantrik
