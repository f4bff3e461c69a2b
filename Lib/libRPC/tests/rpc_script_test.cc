// The interface script: the ITXCTI interface, declared values, and a table of bad scripts with
// the code each must give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libRPC.h"
#include "rpc_format.h"
#include "rpc_test_support.h"
#include "util_test_log.h"

namespace {

// Parsed owns one IFFormat for the length of a test. The constructor creates a fresh format,
// parses the script into it and keeps the return code. The destructor destroys the format whatever
// the result, so a test can inspect tables that a failed parse left partly filled.
struct Parsed {
  IFFormat* psFormat;
  int nResult;
  // psFormat is set in the member initialiser list, before the body runs, so libRPC_SetScript
  // always receives the newly created format.
  explicit Parsed(const std::string& script) : psFormat(libRPC_CreateIFFormat()) {
    nResult = libRPC_SetScript(psFormat, script.c_str());
  }
  ~Parsed() { libRPC_DestroyIFFormat(psFormat); }
};

std::string In(const char* section, const std::string& body) {
  return std::string("interface A {\n") + section + ":\n" + body + "\n}";
}

// The shared ITXCTI script must parse with 1. The test pins its stored length and its counts of 8
// properties, 18 methods and 5 events.
TEST(Script, ItxctiInterface) {
  Parsed p(kItxctiScript);
  ASSERT_EQ(p.nResult, 1);
  EXPECT_STREQ(p.psFormat->szName, "ITXCTI");
  EXPECT_EQ(p.psFormat->nScriptLength, 1788);
  EXPECT_EQ(libRPC_GetPropertyCount(p.psFormat), 8);
  EXPECT_EQ(libRPC_GetMethodCount(p.psFormat), 18);
  EXPECT_EQ(libRPC_GetEventCount(p.psFormat), 5);
  // FindMethod gives null for a name that is not declared, so the ASSERT ends the test before the
  // pointer is used.
  const MethodInfo* psList = rpc::FindMethod(p.psFormat, "GetAgentList");
  ASSERT_NE(psList, nullptr);
  ASSERT_EQ(psList->sInParams.nCount, 3);
  ASSERT_EQ(psList->sOutParams.nCount, 2);
  EXPECT_STREQ(psList->sInParams.psParamList[2].szName, "iIsLogined");
  EXPECT_EQ(psList->sOutParams.psParamList[1].sData.nType, RPC_TYPE_VARIANT);
  const MethodInfo* psAnswer = rpc::FindMethod(p.psFormat, "Answer");
  ASSERT_NE(psAnswer, nullptr);
  // Answer is declared with no parameters in either direction, so the two counts sum to 0.
  EXPECT_EQ(psAnswer->sInParams.nCount + psAnswer->sOutParams.nCount, 0);
  EXPECT_EQ(rpc::FindProperty(p.psFormat, "VATTR_QUEUE_SIMPLE_INFO_V1")->sData.nType, RPC_TYPE_VARIANT);
  EXPECT_EQ(rpc::FindEvent(p.psFormat, "OnRing")->sInParams.nCount, 5);
}

// One property per declared type, each checking how its initialiser is stored. 9(n) digits are
// zero-padded on the left to n places, x(n) text is space-padded on the right, and char(n) is
// NUL-padded. x[3] with no initialiser keeps a count of 3 but no buffer.
TEST(Script, DeclaredValues) {
  Parsed p(In("properties",
              "int X = 5; short S = 65535; 9(5) N = 42; x(5) T = \"ab\"; string Q = \"hi\";\n"
              "char C = 'z'; char(4) A = \"ab\"; long L = 7; double D = 2.5; x[3] B;"));
  ASSERT_EQ(p.nResult, 1);
  auto value = [&](const char* name) { return rpc::FindProperty(p.psFormat, name)->sData; };
  EXPECT_EQ(value("X").value.i, 5);
  EXPECT_EQ(value("S").value.s, -1);  // 65535 in 16 bits
  // The 9(5) initialiser 42 is widened to five digits: "00042".
  EXPECT_EQ(std::string(static_cast<char*>(value("N").value.p)), "00042");
  EXPECT_EQ(std::string(static_cast<char*>(value("T").value.p)), "ab   ");
  EXPECT_EQ(value("Q").nSize, 2);
  EXPECT_EQ(value("C").value.c, 'z');
  EXPECT_EQ(value("A").nType, RPC_TYPE_CHAR_ARRAY);
  EXPECT_EQ(std::memcmp(value("A").value.p, "ab\0\0", 5), 0);
  EXPECT_EQ(value("L").value.l, 7);
  EXPECT_EQ(value("D").value.d, 2.5);
  EXPECT_EQ(value("B").nType, RPC_TYPE_FIXTEXT);
  EXPECT_EQ(value("B").nCount, 3);
  EXPECT_EQ(value("B").value.p, nullptr);
}

// "," is a token of its own only where it separates parameters: a property's text may be a
// lone comma, a parameter's default may not.
TEST(Script, ALoneCommaIsAPropertyValueButNoDefault) {
  // Each case pairs a script with the code libRPC_SetScript must return. value is compared only
  // when that code is 1.
  struct Case {
    std::string script;
    int code;
    std::string value;  // the property P's stored bytes when accepted
  } const cases[] = {
      {In("properties", "char P = ',';"), 1, ","},
      {In("properties", "x(1) P = \",\";"), 1, ","},
      {In("properties", "x(3) P = \",\";"), 1, ",  "},
      {In("properties", "string P = \",\";"), 1, ","},
      {In("properties", "char(2) P = \",\";"), 1, std::string(",\0", 2)},
      {In("properties", "x(2) P = \",a\";"), 1, ",a"},
      {In("properties", "string P = \"(\";"), -10063, ""},
      {In("methods", "int M(IN x(1) a = \",\");"), -10060, ""},
      {In("methods", "int M(IN char a = ',');"), -10060, ""},
      {In("events", "void E(IN string a = \",\");"), -10060, ""},
  };
  for (const Case& c : cases) {
    Parsed p(c.script);
    ASSERT_EQ(p.nResult, c.code) << c.script;
    // A rejected script has no property P to look up, so only its code is checked.
    if (c.code != 1) continue;
    const Data& d = rpc::FindProperty(p.psFormat, "P")->sData;
    // A char property keeps its byte in value.c rather than in a buffer, so it is compared as a
    // one-character string. Every other type is compared over its nSize bytes, which keeps an
    // embedded NUL such as the char(2) case ",\0".
    if (d.nType == RPC_TYPE_CHAR) {
      EXPECT_EQ(std::string(1, d.value.c), c.value) << c.script;
    } else {
      ASSERT_NE(d.value.p, nullptr) << c.script;
      EXPECT_EQ(d.nSize, static_cast<int>(c.value.size())) << c.script;
      EXPECT_EQ(std::string(static_cast<const char*>(d.value.p), static_cast<size_t>(d.nSize)), c.value) << c.script;
    }
  }
}

// IN parameters go to sInParams and OUT parameters to sOutParams. INOUT c goes to both, and d,
// which has no direction, counts as input. Sizes are element size times count: the int(4) return
// is 16 bytes, short(2) is 4 and double[3] is 24.
TEST(Script, ArraysAndParameterDirections) {
  Parsed p(In("methods", "int(4) M(IN short(2) a, OUT double[3] b, INOUT x(8) c = \"zz\", string d = \"q\");"));
  ASSERT_EQ(p.nResult, 1);
  const MethodInfo* m = rpc::FindMethod(p.psFormat, "M");
  EXPECT_EQ(m->sReturn.nType, RPC_TYPE_INT_ARRAY);
  EXPECT_EQ(m->sReturn.nSize, 16);
  ASSERT_EQ(m->sInParams.nCount, 3);   // a, c, d
  ASSERT_EQ(m->sOutParams.nCount, 2);  // b, c
  EXPECT_EQ(m->sInParams.psParamList[0].sData.nSize, 4);
  EXPECT_EQ(m->sOutParams.psParamList[0].sData.nSize, 24);
  EXPECT_STREQ(m->sInParams.psParamList[1].szName, "c");
  EXPECT_STREQ(m->sOutParams.psParamList[1].szName, "c");
}

// The block comment and the line comment are skipped, so M(void) and N() both count as methods
// with no parameters.
TEST(Script, CommentsLeaveTheTablesAsWithout) {
  Parsed p("interface A {\nmethods:\nint M(void); /* a\nblock */ int N();\n// line\n}");
  ASSERT_EQ(p.nResult, 1);
  EXPECT_EQ(libRPC_GetMethodCount(p.psFormat), 2);
  // An unterminated block comment runs on to the end of the script.
  Parsed open("interface A {\nevents:\nvoid E(); /* never closed }");
  EXPECT_EQ(open.nResult, -10051);  // the comment ate the closing brace
}

// A name of 128 characters is accepted, and one more character gives -10056.
TEST(Script, NameLengthLimit) {
  Parsed ok(In("properties", "int " + std::string(128, 'p') + ";"));
  EXPECT_EQ(ok.nResult, 1);
  Parsed tooLong(In("properties", "int " + std::string(129, 'p') + ";"));
  EXPECT_EQ(tooLong.nResult, -10056);
}

// Each malformed script is paired with the exact code it must give. The last cases probe size: a
// statement padded with 5000 spaces, a script of 10240 spaces, and a method built with 331
// parameters.
TEST(Script, BadScriptsGiveTheirCodes) {
  struct Case {
    std::string script;
    int code;
  } cases[] = {
      {In("properties", "int X = -5;"), -10063},
      {In("properties", "short S = 65536;"), -10063},
      {In("properties", "9(3) N = 1234;"), -10063},
      {In("properties", "9 N;"), -10072},
      {In("properties", "x(0) T;"), -10072},
      {In("properties", "x(a) T;"), -10072},
      {In("properties", "string S = \"a b\";"), -10063},
      {In("properties", "x(5) T = \"a b\";"), -10053},
      {In("properties", "x(5) T = \"\";"), -10063},
      {In("properties", "string;"), -10062},
      {"interface A {\nproperties:\nstring S }", -10053},
      {In("properties", "char C = 'ab';"), -10063},
      {In("properties", "int 1X;"), -10076},
      {In("properties", "int X; int X;"), -10077},
      {In("properties", "float X;"), -10059},
      {In("properties", "int X;;"), -10003},
      {In("properties", "variant V = \"a\";"), -10063},
      {In("events", "void OnX(OUT int a);"), -10071},
      {In("events", "int OnX(void);"), -10068},
      {In("events", "void;"), -10069},
      {In("events", "void OnX;"), -10070},
      {In("events", "void E(); void E();"), -10079},
      {In("methods", "int M(IN int a, IN int a);"), -10080},
      {In("methods", "int M(int a int b);"), -10074},
      {In("methods", "int M(IN void, IN int a);"), -10075},
      {In("methods", "int M(IN int a = );"), -10060},
      {In("methods", "int M(IN int a = x);"), -10060},
      {In("methods", "int M(IN 9(2) a = 123);"), -10073},
      {In("methods", "int;"), -10066},
      {In("methods", "int M;"), -10067},
      {In("methods", "int M(); int M();"), -10078},
      {In("methods", "int M(" + [] { std::string s; for (int i = 0; i < 330; ++i) s += "int a" + std::to_string(i) + ","; return s; }() + "int z);"), -10064},
      {"interface A {\nint X;\n}", -10055},
      {"int X;", -10054},
      {"interface A {\nlabels:\n}", -10058},
      {"class A {\n}", -10057},
      {"interface A B {\n}", -10053},
      {"interface A {\nproperties:\n}\ninterface B {\n}", -10052},
      {"interface A {\nproperties:\nint X;", -10051},
      {"interface A {\nproperties:\nint X" + std::string(5000, ' ') + ";\n}", -10004},
      {std::string(10240, ' '), -10003},
  };
  // Failures print only the first 120 characters, because some scripts run to thousands of
  // characters.
  for (const Case& c : cases) {
    Parsed p(c.script);
    EXPECT_EQ(p.nResult, c.code) << c.script.substr(0, 120);
  }
}

TEST(Script, ErrorLinesNameTheStatementAndLine) {
  utiltest::CapturedLog log;
  Parsed p("interface A {\nproperties:\nint X;\nint X = -5;\n}");
  ASSERT_EQ(p.nResult, -10063);
  EXPECT_EQ(libRPC_GetPropertyCount(p.psFormat), 1);  // what came before the error stays
  std::string text = log.Text();
  EXPECT_NE(text.find(rpctest::Cp949("libRPC_IFDefineScript_Parser::오브젝트[A]의 구문 분석 에러 입니다. Line=[4], 구문=[\nint X = -5]")),
            std::string::npos);
  EXPECT_NE(text.find(rpctest::Cp949("내용=[") + rpctest::ErrorText(-10063) + "]"), std::string::npos);
  EXPECT_NE(text.find(rpctest::Cp949("libRPC_SetScript::스크립트 분석중 에러가 발생하였습니다.")), std::string::npos);

  // Only the log is checked for this script: an opening-brace count of 1 against a closing count
  // of 0. log.Text() is read again because text was captured before this parse.
  Parsed unbalanced("interface A {\nproperties:\nint X;");
  EXPECT_NE(log.Text().find(rpctest::Cp949("오브젝트[A]의 블락 시작 문자의 개수[1]와 종료 문자의 개수[0]가 맞지 않습니다.")),
            std::string::npos);
}

// Calling libRPC_SetScript again on a format that already has tables clears them. Both properties
// from the first script are gone and only method M remains.
TEST(Script, SetScriptAgainReplacesTheTables) {
  Parsed p(In("properties", "int X; int Y;"));
  ASSERT_EQ(libRPC_SetScript(p.psFormat, In("methods", "int M();").c_str()), 1);
  EXPECT_EQ(libRPC_GetPropertyCount(p.psFormat), 0);
  EXPECT_EQ(libRPC_GetMethodCount(p.psFormat), 1);
}

}  // namespace
