// The module vantrik-web.so: the one symbol the console looks up when the board is enabled.
#include "web/board_http.h"

extern "C" __attribute__((visibility("default"))) vantrik::BoardServer* VantrikBoardServerNew(
    const vantrik::BoardServerOptions* options) {
  if (options == nullptr) return nullptr;
  return new vantrik::BoardServerImpl(*options);
}
