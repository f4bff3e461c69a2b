// The words for the result codes that reach the host: the CTI server's codes and -99. Every
// other code, the control's own included, reads as unknown.
#include <map>

#include "cti_log.h"
#include "cti_logic.h"

namespace {

// Built once, on first use, as a function-local static; the texts are converted to CP949 then, and
// every later call shares the map.
const std::map<int, std::string>& Texts() {
  static const std::map<int, std::string> texts = [] {
    // Each entry maps a result code to its text as written in the UTF-8 source; the table holds 1,
    // -1 to -14 and -99.
    const std::pair<int, const char*> kUtf8[] = {
        {1, "성공"},
        {-1, "RPC 통신에러 : 유효하지 않은 RPC 파라미터 값을 입력하였습니다. 시스템관리자에게 문의 바랍니다."},
        {-2, "CTI 서버 데이타베이스 쿼리를 실패하였습니다.  시스템관리자에게 문의 바랍니다."},
        {-3, "로그인에 실패하였습니다. 계정정보를 확인하여 주십시오."},
        {-4, "이미 로그인된 사용자 입니다. 계정정보를 확인하여 주십시오."},
        {-5, "CTI 로그인을 위한 내선전화가 이미 사용중입니다. 내선전화가 전화를 받을 수 있는 상태인지 확인하여 주십시오."},
        {-6, "IPBX 와 CTI 서버간에 통신링크가 끊어졌습니다."},
        {-7, "상담원(안내원)의 내선전화를 CTI 서버에 연결하는데 실패하였습니다."},
        {-8, "로그인되어 있지 않거나 상담원(안내원)의 내선전화가 CTI 서버와 연결이 끊긴 상태입니다."},
        {-9, "로그인되어 있지 않거나 상담원(안내원)의 내선전화가 CTI 서버와 연결되어 있지 않습니다. 전화연결을 확인하여 "
             "주십시오."},
        {-10, "현재 상태에서는 상담원(안내원)의 상태를 변경할 수 없습니다."},
        {-11, "현재 받을 수 있는 콜이 없습니다(혹은 이미 전화가 끊어진 콜입니다)."},
        {-12, "현재 컨퍼런스에 참여하지 않은 사용자 입니다."},
        {-13, "CTI 큐로 부터 인입된 콜이 연결이 끊겼습니다."},
        {-14, "요청하신 작업(호전환/3통화등)은 현재 상태에서는 불가능 합니다."},
        {-99, "실패 - 재요청 바랍니다."},
    };
    std::map<int, std::string> m;
    for (const auto& t : kUtf8) m[t.first] = ctilog::Cp949(t.second);
    return m;
  }();
  return texts;
}

}  // namespace

// Any code absent from the table, -15 for one, gets the shared unknown-code text, which is also
// converted to CP949 only once.
std::string CCTILogic::ErrorCodeToText(std::int16_t siCode) {
  auto it = Texts().find(siCode);
  if (it != Texts().end()) return it->second;
  static const std::string strUnknown = ctilog::Cp949("알수 없는 에러코드");
  return strUnknown;
}
