// The main window's header figures and the channel toolbar's state counts: their captions
// and the colour pair each is painted in, for every view that shows them (the header, the
// channel toolbars, the web board).
#pragma once

namespace vantrik {

struct HeaderFigure {
  const char* panel;    // the caption panel's name
  const char* caption;  // UTF-8
  bool agentPair;       // an agent colour pair, else a channel pair
  int pair;
};

// Waiting customers, ready agents, logged-in agents; then today's total, inbound, outbound
// and missed calls.
inline constexpr HeaderFigure kHeaderFigures[7] = {
    {"Panel_pNumOfQueue", "  대기고객", false, 8}, {"Panel_pNumOfReady", "  상담대기", true, 3},
    {"Panel_pNumOfLogin", "  로그인", true, 1},      {"panel_TotCall", " 금일전체콜", false, 4},
    {"panel_Inbound", "  인바운드", false, 5},       {"panel_Outbound", "  아웃바운드", false, 6},
    {"panel_MissCall", "  미연결", false, 7},
};

// The channel toolbar's counts: idle, ready, busy, block, in the toolbar's order.
inline constexpr HeaderFigure kChannelCountLabels[4] = {
    {"Label_IDLE", "유휴상태", false, 0}, {"Label_READY", "대기", false, 1},
    {"Label_BUSY", "사용", false, 3},     {"Label_BLOCK", "잠김", false, 2},
};

// The waiting-customers box: black while nobody waits, pure red (a Windows colour value) from
// one waiting customer up.
inline constexpr int QueueBoxColour(int queueCount) { return queueCount <= 0 ? 0x000000 : 0x0000FF; }
// The alarm's yellow, in which that box blinks while the queue alarm is on.
inline constexpr const char* kAlarmColour = "#FFD600";

}  // namespace vantrik
