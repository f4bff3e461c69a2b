// The bridge between CCTILogic and libRPC: plain functions that create, connect, pump and close
// the session of a CCTILogic, and the callbacks the session calls back with. The callbacks
// find their CCTILogic through the session's user data and only change flags and post
// messages to the control's window.
#pragma once

#include "cti_logic.h"
#include "libRPC.h"

int CTIClient_Initial(CCTILogic* pLogic);
void CTIClient_Destroy(CCTILogic* pLogic);
int CTIClient_Connect(CCTILogic* pLogic, const char* lpHost, int nPort);
int CTIClient_IsConnected(CCTILogic* pLogic);
void CTIClient_Close(CCTILogic* pLogic);
// One dispatcher round: the dispatcher's code, 0 without a session.
int CTIClient_Dispatch(CCTILogic* pLogic);
// The descriptor of the session's connection, -1 when there is none.
int CTIClient_Descriptor(CCTILogic* pLogic);

int Callback_NewSocketHandler(IFSession* psIFSession, void* psClientInfo, void* pUserData);
int Callback_TermClientHandler(IFSession* psIFSession, void* psClientInfo, void* pUserData);
int Callback_EventHandler(IFSession* psIFSession, const char* lpEventName, Params* psParams);
