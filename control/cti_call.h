// A parameter list that releases itself: every list the session logic builds for a call is
// freed by the code that built it, on every path.
#pragma once

#include "libRPC.h"

class CTIParams {
 public:
  CTIParams() { libRPC_InitParams(&m_sParams); }
  ~CTIParams() { libRPC_FreeParams(&m_sParams); }
  CTIParams(const CTIParams&) = delete;
  CTIParams& operator=(const CTIParams&) = delete;
  Params* get() { return &m_sParams; }

 private:
  Params m_sParams;
};

class CTIData {
 public:
  CTIData() { libRPC_InitData(&m_sData); }
  ~CTIData() { libRPC_FreeData(&m_sData); }
  CTIData(const CTIData&) = delete;
  CTIData& operator=(const CTIData&) = delete;
  Data* get() { return &m_sData; }

 private:
  Data m_sData;
};
