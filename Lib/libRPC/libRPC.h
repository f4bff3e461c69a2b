// libRPC: a remote-procedure protocol over TCP whose interface (properties, methods, events)
// is declared by a script that both ends parse.
//
// A format (IFFormat) is a parsed script. A client session (IFSession) takes its own deep copy
// of a format, holds one connection, sends property reads and method calls, waits for their
// replies, keeps the connection alive and hands the server's events to registered handlers.
// The library has no thread of its own: all network work happens inside libRPC_DispatchEvent,
// which the application (or a waiting synchronous call) pumps.
//
// Every operation returns an integer code: 1 for success, 2 to 4 for dispatcher outcomes,
// -10000 and below for failures (texts by libRPC_GetErrorMessage). Nothing throws. A null
// pointer argument is a programming error: the assertion line is written and the process stops.
//
// Ownership: a Data of a variable type owns a malloc'ed buffer that libRPC_FreeData releases;
// a Params owns its array and, through it, every parameter's buffer. libRPC_AddParam takes over
// the buffer of the Data it is given. Text and variant reads point into the owner's buffer.
#pragma once

#include "rpc_codes.h"

// Type codes of declared and transmitted values.
enum {
  RPC_TYPE_NONE = 0,
  RPC_TYPE_CHAR = 1,
  RPC_TYPE_SHORT = 2,
  RPC_TYPE_INT = 3,
  RPC_TYPE_LONG = 4,
  RPC_TYPE_DOUBLE = 5,
  RPC_TYPE_NUMTEXT = 6,   // 9(n): n digits, zero-padded on the left
  RPC_TYPE_FIXTEXT = 7,   // x(n): n characters, space-padded on the right
  RPC_TYPE_STRING = 8,
  RPC_TYPE_VARIANT = 9,   // an opaque block of bytes
  RPC_TYPE_VOID = 16,
  RPC_TYPE_CHAR_ARRAY = 17,
  RPC_TYPE_SHORT_ARRAY = 18,
  RPC_TYPE_INT_ARRAY = 19,
  RPC_TYPE_LONG_ARRAY = 20,
  RPC_TYPE_DOUBLE_ARRAY = 21,
};

// Longest name of an interface, property, method, event or parameter.
inline constexpr int RPC_MAX_NAME = 128;

struct Data {
  int nType;
  int nCount;
  int nSize;
  union {
    char c;
    short s;
    int i;
    long long l;
    double d;
    void* p;
  } value;
};

// A message header in host order.
struct RPCHeader {
  unsigned short usSTX;
  int nReserved;
  int nVersion;
  char cClass;
  char cKind;
  int nTransactionId;
  int nResult;
  int nBodyLength;
};

struct ParamInfo {
  char szName[RPC_MAX_NAME + 1];
  Data sData;
};

struct Params {
  int nCount;
  ParamInfo* psParamList;
};

// The socket-client record a serving end hands to its socket handlers.
struct RPCClientInfo {
  int nClientId;
  char szClientIP[64];
};

struct IFFormat;
struct IFSession;

typedef int (*PFN_EVENT_HANDLER)(IFSession* psIFSession, const char* lpEventName, Params* psParams);
typedef int (*PFN_SOCKET_HANDLER)(IFSession* psIFSession, void* psClientInfo, void* pUserData);

// Interface formats
IFFormat* libRPC_CreateIFFormat();
int libRPC_SetScript(IFFormat* psIFFormat, const char* lpScriptSource);
int libRPC_IFDefineScript_Parser(IFFormat* psIFFormat, const char* lpScriptSource);
void libRPC_DestroyIFFormat(IFFormat* psIFFormat);
int libRPC_GetPropertyCount(const IFFormat* psIFFormat);
int libRPC_GetMethodCount(const IFFormat* psIFFormat);
int libRPC_GetEventCount(const IFFormat* psIFFormat);

// Values
int libRPC_InitData(Data* psData);
int libRPC_FreeData(Data* psData);
int libRPC_CopyData(Data* psDest, const Data* psSource);
int libRPC_SetDataInt(Data* psData, int nValue);
int libRPC_SetDataString(Data* psData, const char* lpText);
int libRPC_SetDataVariant(Data* psData, const void* pBlock, int nSize);
int libRPC_GetDataInt(Data* psData, int* pnStatus);
char* libRPC_GetDataString(Data* psData, int* pnLength, int* pnStatus);
void* libRPC_GetDataVariant(Data* psData, int* pnSize, int* pnStatus);

// Parameter lists
int libRPC_InitParams(Params* psParams);
int libRPC_FreeParams(Params* psParams);
int libRPC_CopyParams(Params* psDest, const Params* psSource);
int libRPC_AddParam(Params* psParams, const char* lpParamName, Data* psData);
int libRPC_FindParam(Params* psParams, const char* lpParamName, ParamInfo* psOut);
int libRPC_SetParam(Params* psParams, const char* lpParamName, int nValue);
int libRPC_SetParam(Params* psParams, const char* lpParamName, const char* lpText);
int libRPC_GetParamInt(Params* psParams, const char* lpParamName, int* pnStatus);
int libRPC_GetParam(Params* psParams, const char* lpParamName, int* pnValue, int* pnStatus);
char* libRPC_GetParamString(Params* psParams, const char* lpParamName, int* pnLength, int* pnStatus);
void* libRPC_GetParam(Params* psParams, const char* lpParamName, void* pBuffer, int nBufferSize,
                      int* pnStatus);

// Messages. Packers return a malloc'ed buffer (released with free) holding the whole message
// and its length in *pnLength; the session argument may be null. Unpackers take a whole
// received message in network order and return 1, -10999 when the elements do not use up the
// buffer exactly, or -10019 when an element is malformed (a name over 128 bytes, a length past
// the end, an array length that is not a whole number of elements).
int libRPC_Message_InitHeader(RPCHeader* psHeader, char cClass, char cKind, int nTransactionId,
                              int nResult, int nBodyLength);
char* libRPC_Message_PackProperty(IFSession* psIFSession, char cKind, const char* lpName,
                                  Data* psData, int nTransactionId, int nResult, int* pnLength);
char* libRPC_Message_PackMethod(IFSession* psIFSession, char cKind, const char* lpName,
                                Data* psReturn, Params* psIn, Params* psOut, int nTransactionId,
                                int nResult, int* pnLength);
char* libRPC_Message_PackEvent(IFSession* psIFSession, char cKind, const char* lpName,
                               Params* psIn, int nTransactionId, int nResult, int* pnLength);
int libRPC_Message_UnpackHeader(const char* lpBuffer, RPCHeader* psHeader);
int libRPC_Message_UnpackProperty(const char* lpBuffer, int nLength, RPCHeader* psHeader,
                                  char* lpName, Data* psData);
int libRPC_Message_UnpackMethod(const char* lpBuffer, int nLength, RPCHeader* psHeader,
                                char* lpName, Data* psReturn, Params* psIn, Params* psOut);
int libRPC_Message_UnpackEvent(const char* lpBuffer, int nLength, RPCHeader* psHeader,
                               char* lpName, Params* psIn);
// Writes one data item at lpDest (which must have room: see libRPC_Message_DataLength) and
// returns the bytes written.
int libRPC_Message_PackData(char* lpDest, Data* psData);
int libRPC_Message_DataLength(const Data* psData);
// Decodes one data item from at most nAvailable bytes; returns the bytes consumed, or -10019
// when the item runs past nAvailable or its array length is not a whole number of elements.
int libRPC_Message_UnpackData(const char* lpSource, int nAvailable, Data* psData);

// Client sessions
IFSession* libRPC_CreateSession(IFFormat* psIFFormat);
int libRPC_DestroySession(IFSession* psIFSession);
int libRPC_SetSocketHandler(IFSession* psIFSession, PFN_SOCKET_HANDLER pfnNewSocket,
                            PFN_SOCKET_HANDLER pfnTermClient);
int libRPC_SetEventHandler(IFSession* psIFSession, const char* lpEventName,
                           PFN_EVENT_HANDLER pfnEventHandler);
void libRPC_SetUserData(IFSession* psIFSession, void* pUserData);
void* libRPC_GetUserData(IFSession* psIFSession);
int libRPC_IsConnected(IFSession* psIFSession);
// The descriptor of the session's connection, or -1 while it has none, for an owner that waits
// for the connection's input in its own event loop and then dispatches. Only the dispatcher
// reads from it; a reconnect may give the session another descriptor (the new-socket handler
// is called then), and one that went away is not closed before the term-client handler
// returns.
int libRPC_GetSocketDescriptor(IFSession* psIFSession);
int libRPC_RemoteConnect(IFSession* psIFSession, const char* lpHost, int nPort, int bPingTest,
                         int nEchoCount, int nEchoTimeoutMs);
int libRPC_RemoteClose(IFSession* psIFSession);
int libRPC_DispatchEvent(IFSession* psIFSession, int nMaxTransactions, int nMaxIdlePolls);
int libRPC_GetProperty(IFSession* psIFSession, const char* lpPropertyName, Data* psData);
int libRPC_CallMethod(IFSession* psIFSession, const char* lpMethodName, Data* psReturn,
                      Params* psIn, Params* psOut);
int libRPC_RunHandler_Event(IFSession* psIFSession, const char* lpMessage, int nLength);
// The socket-client record of a serving end; a client session's handlers always get null.
int libRPC_GetClientID(void* psClientInfo);
const char* libRPC_GetClientIP(void* psClientInfo);

// Error texts. Returns this thread's composed text ("libRPC 에러 메시지 : " and the code's
// text); with a destination, also copies it there cut to nDestSize - 1 bytes.
char* libRPC_GetErrorMessage(int nCode, char* lpDest, int nDestSize);
