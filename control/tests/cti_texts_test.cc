// The words for result codes: the server's codes and -99 have their own text, every other code
// reads as unknown; texts are CP949.
#include <set>

#include "cti_test_support.h"

namespace {

using ctitest::Cp949;

TEST(CtiTexts, KnownCodesHaveTheirTexts) {
  const std::pair<int, const char*> kCases[] = {
      {1, "성공"},
      {-2, "CTI 서버 데이타베이스 쿼리를 실패하였습니다.  시스템관리자에게 문의 바랍니다."},
      {-3, "로그인에 실패하였습니다. 계정정보를 확인하여 주십시오."},
      {-8, "로그인되어 있지 않거나 상담원(안내원)의 내선전화가 CTI 서버와 연결이 끊긴 상태입니다."},
      {-14, "요청하신 작업(호전환/3통화등)은 현재 상태에서는 불가능 합니다."},
      {-99, "실패 - 재요청 바랍니다."},
  };
  // ErrorCodeToText takes a std::int16_t, so each code is narrowed first; the expected text is the
  // CP949 encoding of the literal, and streaming the code names the failing case.
  for (const auto& c : kCases) EXPECT_EQ(CCTILogic::ErrorCodeToText(static_cast<std::int16_t>(c.first)), Cp949(c.second)) << c.first;
}

TEST(CtiTexts, EveryServerCodeFromMinusOneToMinusFourteenHasItsOwnText) {
  std::set<std::string> seen;
  const std::string strUnknown = Cp949("알수 없는 에러코드");
  // Runs n from -1 down to -14, fourteen codes; each text must differ from the unknown text and
  // contain non-ASCII bytes.
  for (int n = -1; n >= -14; --n) {
    std::string strText = CCTILogic::ErrorCodeToText(static_cast<std::int16_t>(n));
    EXPECT_NE(strText, strUnknown) << n;
    EXPECT_FALSE(platform::IsAscii(strText)) << n << ": Korean text, as CP949 bytes";
    seen.insert(strText);
  }
  // Fourteen distinct entries in the set mean no two of these codes share a text.
  EXPECT_EQ(seen.size(), 14u);
}

TEST(CtiTexts, OtherCodesAndTheControlsOwnReadAsUnknown) {
  const std::string strUnknown = Cp949("알수 없는 에러코드");
  // The list mixes zero, neighbours of the known codes (-15, -97, -98, 2), codes around -1000 and
  // -1030, and both int16 extremes; each must come back as the unknown text.
  for (int n : {0, -15, -98, 2, -1031, -1001, -1010, -1033, -97, 32767, -32768})
    EXPECT_EQ(CCTILogic::ErrorCodeToText(static_cast<std::int16_t>(n)), strUnknown) << n;
}

}  // namespace
