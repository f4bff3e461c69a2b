// The ITXCTI interface that the CTI server serves and the control declares to the RPC library:
// properties for the agent's login details and queue figures, the agent and administrator
// methods, and the server's events. The text is 1,787 bytes; both ends parse it, so it is
// kept byte for byte (tabs, trailing blanks and comments included).
#pragma once

extern const char kItxctiScript[];
inline constexpr int kItxctiScriptLength = 1787;
