// The parsed interface: three tables of declared properties, methods and events.
// The format owns its script copy, its token work area, the tables and every Data and Params
// in them. A session owns a deep copy made by rpc::CopyFormat.
#pragma once

#include "libRPC.h"

struct PropertyInfo {
  char szName[RPC_MAX_NAME + 1];
  Data sData;         // declared type, with the initial value when one is declared
  void* pfnHandler;   // used only by a serving end
};

struct MethodInfo {
  char szName[RPC_MAX_NAME + 1];
  Data sReturn;       // type only
  Params sInParams;
  Params sOutParams;  // an INOUT parameter is in both lists
  void* pfnHandler;   // used only by a serving end
};

struct EventInfo {
  char szName[RPC_MAX_NAME + 1];
  Params sInParams;
  PFN_EVENT_HANDLER pfnEventHandler;  // filled in by a client session
};

inline constexpr int RPC_TOKEN_SLOTS = 647;
inline constexpr int RPC_TOKEN_SIZE = RPC_MAX_NAME + 1;
inline constexpr int RPC_MAX_SCRIPT = 10240;     // script characters + terminator
inline constexpr int RPC_STATEMENT_SIZE = 4096;  // 4,095 characters + terminator

struct IFFormat {
  char szName[RPC_MAX_NAME + 1];
  int nScriptLength;  // with the terminator
  char* lpScript;
  char (*lpTokenBuffer)[RPC_TOKEN_SIZE];
  int nPropertyCount;
  PropertyInfo* psPropertyList;
  int nMethodCount;
  MethodInfo* psMethodList;
  int nEventCount;
  EventInfo* psEventList;
};

namespace rpc {

// Releases everything the format holds; the format itself stays, empty and reusable.
void ClearFormat(IFFormat* psIFFormat);
// A new format holding deep copies of the name, script and tables (no token buffer), or null.
IFFormat* CopyFormat(const IFFormat* psSource);

const PropertyInfo* FindProperty(const IFFormat* psIFFormat, const char* lpName);
const MethodInfo* FindMethod(const IFFormat* psIFFormat, const char* lpName);
EventInfo* FindEvent(IFFormat* psIFFormat, const char* lpName);

}  // namespace rpc
