// What the desk benches' in-process CTI server answers alike: a ring with a call ID, the
// caller's numbers and data, and the lists and properties a signed-in desk asks for (an empty
// agent list, "bench" texts, queue figures with `waiting` customers). Each bench adds its own
// Login and commands. Header only; the server is the caller's.
#pragma once

#include "CLibRPC_Server.h"
#include "cti_records.h"

namespace deskbench {

inline void Ring(rpcserver::CLibRPC_Server* server, int client, const char* callId) {
  Params in;
  libRPC_InitParams(&in);
  libRPC_SetParam(&in, "strCallID", callId);
  libRPC_SetParam(&in, "strANI", "0212345678");
  libRPC_SetParam(&in, "strDNIS", "1588");
  libRPC_SetParam(&in, "strUserData", "bench~caller");
  Data attached;
  libRPC_InitData(&attached);
  libRPC_SetDataVariant(&attached, "", 0);
  libRPC_AddParam(&in, "vCallAttachedData", &attached);
  server->FireEvent(client, "OnRing", &in, 0);
  libRPC_FreeParams(&in);
}

inline void ServeDeskQueries(rpcserver::CLibRPC_Server* server, int waiting) {
  server->OnMethod("GetAgentList", [](const rpcserver::Request&, Params*, Data* ret, Params* out) {
    libRPC_SetParam(out, "iNumOfList", 0);
    Data list;
    libRPC_InitData(&list);
    libRPC_SetDataVariant(&list, "", 0);
    libRPC_AddParam(out, "varAgentList", &list);
    libRPC_SetDataInt(ret, 1);
    return 1;
  });
  for (const char* name : {"SATTR_AGENT_NAME", "SATTR_GROUP_ID", "SATTR_GROUP_NAME", "SATTR_LAST_LOGIN_TIME"})
    server->OnPropertyGet(name, [](const rpcserver::Request&, Data* value) {
      libRPC_SetDataString(value, "bench");
      return 1;
    });
  server->OnPropertyGet("VATTR_QUEUE_SIMPLE_INFO_V1", [waiting](const rpcserver::Request&, Data* value) {
    cti::VATTR_QUEUE_SIMPLE_INFO_V1 info{};
    cti::PutLE32(info.acFigures[cti::kQueueCount], waiting);
    libRPC_SetDataVariant(value, &info, sizeof info);
    return 1;
  });
}

}  // namespace deskbench
