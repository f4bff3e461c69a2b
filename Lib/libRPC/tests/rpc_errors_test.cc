// Error texts: the composed prefix, unknown codes, cut copies and per-thread buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "libRPC.h"
#include "rpc_test_support.h"

namespace {

// Both the prefix and each expected text go through rpctest::Cp949, so they are compared in the
// same encoding the library returns.
const std::string kPrefix = rpctest::Cp949("libRPC 에러 메시지 : ");

TEST(ErrorMessage, KnownCodesComposePrefixAndText) {
  struct Case {
    int code;
    const char* utf8;
  } cases[] = {
      {1, "성공"},
      {-10014, "소켓 통신 중 서버 및 클라이언트의 응답 시간 초과입니다."},
      {-10080, "IF 정의 스크립트에서 함수 및 이벤트 선언 시 동일한 파라미터가 존재합니다."},
      {-10999, "기타 에러가 발생하였습니다."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(libRPC_GetErrorMessage(c.code, nullptr, 0), kPrefix + rpctest::Cp949(c.utf8)) << c.code;
}

TEST(ErrorMessage, UnknownCodesNameTheCode) {
  // Codes without a text, including 0, give the prefix followed by "(Unknown)-ErrorCode=" and the
  // code in decimal.
  EXPECT_EQ(libRPC_GetErrorMessage(-10023, nullptr, 0), kPrefix + "(Unknown)-ErrorCode=-10023");
  EXPECT_EQ(libRPC_GetErrorMessage(0, nullptr, 0), kPrefix + "(Unknown)-ErrorCode=0");
}

TEST(ErrorMessage, CopyIsCutToTheDestination) {
  char szDest[10];
  std::memset(szDest, 'x', sizeof szDest);
  // A 10-byte destination receives the first 9 bytes of the composed text and a terminating zero
  // at index 9. The returned pointer still holds the full text.
  char* lpComposed = libRPC_GetErrorMessage(-10014, szDest, sizeof szDest);
  EXPECT_EQ(std::string(szDest), std::string(lpComposed).substr(0, 9));
  EXPECT_EQ(szDest[9], '\0');
}

TEST(ErrorMessage, EachThreadKeepsItsOwnText) {
  // lpMine points into this thread's buffer, and a call on another thread must not overwrite it.
  const char* lpMine = libRPC_GetErrorMessage(-10014, nullptr, 0);
  const std::string before = lpMine;
  std::string other;
  std::thread([&other] { other = libRPC_GetErrorMessage(-10015, nullptr, 0); }).join();
  EXPECT_EQ(std::string(lpMine), before);  // the other thread composed into its own buffer
  EXPECT_EQ(other, kPrefix + rpctest::Cp949("서버 및 클라이언트로 부터 소켓 연결이 끊어 졌습니다."));
}

}  // namespace
