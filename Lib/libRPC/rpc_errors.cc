// The texts of the library's result codes and libRPC_GetErrorMessage.
#include <cstdio>
#include <cstring>

#include "libRPC.h"
#include "rpc_internal.h"

namespace {

// One code and its message. FindText matches codes by equality and stops at the first hit, so only
// the first entry with a given code is ever used.
struct CodeText {
  int nCode;
  const char* lpText;  // UTF-8 here; composed in CP949
};

// Holds positive codes 1 to 4 and negative codes from -10000 down to -10999. Codes not listed,
// such as -10023 or -10030 to -10050, have no text, and libRPC_GetErrorMessage reports them by
// number.
constexpr CodeText kTexts[] = {
    {1, "성공"},
    {2, "DISPATCH 함수 호출에서 처리된 Transaction 이 없습니다."},
    {3, "DISPATCH 함수 호출에서 최대 Transaction 계수를 초과하였습니다."},
    {4, "DISPATCH 함수 호출에서 최대 대기 시간을 초과하였습니다."},
    {-10000, "libRPC 에러 기준값"},
    {-10001, "알수 없는 데이타 타입이 선언되었습니다."},
    {-10002, "버퍼 Overflow가 발생하였습니다."},
    {-10003, "버퍼의 크기가 0 입니다."},
    {-10004, "버퍼의 크기가 너무 큽니다."},
    {-10005, "함수의 입력 파라미터에서 데이타 설정 에러입니다."},
    {-10006, "선언된 데이타의 크기가 작아 데이타 잘림 현상이 발생하였습니다."},
    {-10007, "데이타 타입이 달라 데이타를 가져올 수 없습니다."},
    {-10008, "데이타가 설정되어 있지 않거나, 알수 없는 데이타 타입으므로 데이타를 가져올 수 없습니다."},
    {-10009, "파라미터 리스트에서 입력한 파라미터 명을 찾을 수 없습니다."},
    {-10010, "파라미터 데이타 타입이 달라 데이타를 설정할 수 없습니다."},
    {-10011, "PROPERTY 오브젝트를 찾을 수 없습니다."},
    {-10012, "METHOD 오브젝트를 찾을 수 없습니다."},
    {-10013, "EVENT 오브젝트를 찾을 수 없습니다."},
    {-10014, "소켓 통신 중 서버 및 클라이언트의 응답 시간 초과입니다."},
    {-10015, "서버 및 클라이언트로 부터 소켓 연결이 끊어 졌습니다."},
    {-10016, "소켓 통신을 위한 연결이 개방 되어 있지 않거나, 네트웍 장애가 발생하였습니다."},
    {-10017, "소켓 통신 중 시스템 에러가 발생하였습니다."},
    {-10018, "소켓 통신을 위한 DISTPATCH 테이블의 버퍼 OVERFLOW가 발생하였습니다."},
    {-10019, "소켓 인터페이스 통신에 대한 프로토콜 에러 입니다."},
    {-10020, "하나의 세션은 하나의 서버 혹은 하나의 클라이언트만 동작이 가능합니다."},
    {-10021, "패킷 수신 중 시스템 에러가 발생하였습니다."},
    {-10022, "패킷 송신(응답) 중 시스템 에러가 발생하였습니다."},
    {-10024, "HANDLER 루틴에서는 FireEvent 함수를 호출할 수 없습니다."},
    {-10025, "소켓 통신을 위한 서버 소켓 생성 중 에러가 발생하였습니다."},
    {-10026, "서버 소켓이 생성되어 있지 않습니다."},
    {-10027, "소켓 통신을 위한 클라이언트 소켓 생성 중 에러가 발생하였습니다."},
    {-10028, "클라이언트 소켓이 생성되어 있지 않습니다."},
    {-10029, "해당 오브젝트에 대하여 접근할 수 없거나 그에 대한 실행 권한이 없습니다."},
    {-10051, "IF 정의 스크립트에서 시작 블락({)의 개수와 종료 블락(})의 개수가 일치하지 않습니다."},
    {-10052, "IF 정의 스크립트에서 인터페이스를 정의하기 위한 시작 블락({)이 이미 선언 되었습니다."},
    {-10053, "IF 정의 스크립트에서 구문 에러가 발생하였습니다."},
    {-10054, "IF 정의 스크립트에서 오브젝트 타입(인터페이스, 함수, Etc)이 선언되지 않았습니다."},
    {-10055, "IF 정의 스크립트에서 인터페이스 타입(property:, method:, event:)이 선언되지 않았습니다."},
    {-10056, "IF 정의 스크립트에서 변수 및 함수, 오브젝트명이 255 자를 초과하였습니다."},
    {-10057, "IF 정의 스크립트에서 알수 없는 오브젝트 타입이 선언 되었습니다."},
    {-10058, "IF 정의 스크립트에서 알수 없는 LABEL 타입이 선언 되었습니다."},
    {-10059, "IF 정의 스크립트에서 알수 없는 데이타 타입이 선언 되었습니다."},
    {-10060, "IF 정의 스크립트에서 초기 데이타 선언이 잘못 되었습니다."},
    {-10061, "IF 정의 스크립트에서 PROPERTY 의 데이타타입 선언이 잘못 되었습니다."},
    {-10062, "IF 정의 스크립트에서 PROPERTY 의 PROPERTY 명 선언이 잘못 되었습니다."},
    {-10063, "IF 정의 스크립트에서 PROPERTY 의 초기 데이타 선언이 잘못 되었습니다."},
    {-10064, "IF 정의 스크립트에서 파라미터의 크기가 너무 큽니다."},
    {-10065, "IF 정의 스크립트에서 METHOD 의 리턴-데이타타입 선언이 잘못 되었습니다."},
    {-10066, "IF 정의 스크립트에서 METHOD 의 METHOD 명 선언이 잘못 되었습니다."},
    {-10067, "IF 정의 스크립트에서 METHOD 의 파라미터 선언이 잘못 되었습니다."},
    {-10068, "IF 정의 스크립트에서 EVENT 의 리턴-데이타타입 선언이 잘못 되었습니다.(void만 가능합니다.)"},
    {-10069, "IF 정의 스크립트에서 EVENT 의 EVENT 명 선언이 잘못 되었습니다."},
    {-10070, "IF 정의 스크립트에서 EVENT 의 파라미터 선언이 잘못 되었습니다."},
    {-10071, "IF 정의 스크립트에서 EVENT 의 파라미터는 IN 인자만 가능합니다."},
    {-10072, "IF 정의 스크립트에서 데이타 타입의 배열(데이타크기) 선언이 잘못 되었습니다."},
    {-10073, "IF 정의 스크립트에서 정의된 데이타 타입에 비해 설정된 데이타가 크거나, 더 길기 때문에 데이타 잘림 현상이 발생합니다."},
    {-10074, "IF 정의 스크립트에서 함수 및 오브젝트 선언 시 파라미터 선언이 잘못되었습니다."},
    {-10075, "IF 정의 스크립트에서 함수의 파라미터의 인자로 VOID형이 올 수 없습니다."},
    {-10076, "IF 정의 스크립트에서 변수명 선언이 잘못 되었습니다."},
    {-10077, "IF 정의 스크립트에서 동일한 PROPERTY가 존재합니다."},
    {-10078, "IF 정의 스크립트에서 동일한 METHOD가 존재합니다."},
    {-10079, "IF 정의 스크립트에서 동일한 EVENT가 존재합니다."},
    {-10080, "IF 정의 스크립트에서 함수 및 이벤트 선언 시 동일한 파라미터가 존재합니다."},
    {-10901, "시스템 메모리 할당중 에러가 발생하였습니다."},
    {-10902, "시스템 메모리 해제중 에러가 발생하였습니다."},
    {-10999, "기타 에러가 발생하였습니다."},
};

// Searches kTexts linearly. The text found is passed through rpc::Cp949, so the pointer returned
// lives as long as the process, not just this call. Returns null for a code with no entry.
const char* FindText(int nCode) {
  for (const CodeText& entry : kTexts)
    if (entry.nCode == nCode) return rpc::Cp949(entry.lpText);
  return nullptr;
}

}  // namespace

// Writes the prefix and the code's text into this thread's buffer and returns that buffer, which
// the next call on the same thread overwrites. When lpDest is given, it also receives a copy cut
// to nDestSize - 1 bytes.
char* libRPC_GetErrorMessage(int nCode, char* lpDest, int nDestSize) {
  // One buffer per thread: two threads composing texts never see each other's.
  thread_local char szMessage[512];
  const char* lpText = FindText(nCode);
  // snprintf returns the length it wanted to write, which may exceed the buffer. A negative return
  // means an output error, and the next line treats it as nothing written.
  int n = std::snprintf(szMessage, sizeof szMessage, "%s", rpc::Cp949("libRPC 에러 메시지 : "));
  if (n < 0) n = 0;
  // Clamps the offset so that szMessage + nUsed stays inside the buffer. A 600-byte prefix would
  // give nUsed 511, which leaves room only for the terminator.
  size_t nUsed = static_cast<size_t>(n) < sizeof szMessage ? static_cast<size_t>(n) : sizeof szMessage - 1;
  // A code missing from kTexts prints its number instead, so -10023 gives the prefix followed by
  // "(Unknown)-ErrorCode=-10023".
  if (lpText != nullptr)
    std::snprintf(szMessage + nUsed, sizeof szMessage - nUsed, "%s", lpText);
  else
    std::snprintf(szMessage + nUsed, sizeof szMessage - nUsed, "(Unknown)-ErrorCode=%d", nCode);
  // A null lpDest or a size of zero or less skips the copy. rpc::ErrorText calls with null and 0
  // to get only the returned buffer.
  if (lpDest != nullptr && nDestSize > 0) {
    // Bounds the length so the copy plus its terminator fits. For example, nDestSize 1 copies
    // nothing and leaves an empty string, and nDestSize 10 copies at most 9 bytes.
    size_t nCopy = strnlen(szMessage, static_cast<size_t>(nDestSize) - 1);
    std::memcpy(lpDest, szMessage, nCopy);
    lpDest[nCopy] = '\0';
  }
  return szMessage;
}
