// Dispatch through a DispatchTable, in-process: look-up by name, argument conversion and the
// failure codes a host sees, the type information the table yields, and table mistakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_call.h"
#include "module_state.h"
#include "object_base.h"

namespace component {
namespace {

// Probe's table has three read-write properties of different types, one read-only property and
// four methods, so look-up, conversion and refusal are checked on each kind of member.
class Probe : public TableObject<Probe> {
 public:
  static const DispatchTable<Probe>& Table() {
    // Built once in a function-local static, which keeps its type information alive for as long as
    // any Probe, as ObjectBase requires.
    static const DispatchTable<Probe> table = [] {
      DispatchTable<Probe> t("_DProbe", GuidOf("{11111111-2222-3333-4444-555555555555}"));
      t.Property(1, "ServerSystemID", &Probe::GetShort, &Probe::SetShort);
      t.Property(4, "ServerIP", &Probe::GetText, &Probe::SetText);
      t.Property(7, "ServerPort", &Probe::GetLong, &Probe::SetLong);
      t.ReadOnlyProperty(8, "Ready", &Probe::GetReady);
      t.Method(16, "Login", &Probe::Login);
      // The list names the four parameters in declaration order; DescribeMember and FindById(70)
      // report these names.
      t.Method(70, "MakeCall", &Probe::MakeCall, {"bstrDigit", "siMode", "bDoRecord", "siOutboundType"});
      t.Method(75, "Flag", &Probe::Flag, {"bTrueFalse"});
      // -552 shows that a negative DISPID round-trips through GetIDsOfNames and the type
      // information.
      t.Method(-552, "AboutBox", &Probe::AboutBox);
      return t;
    }();
    return table;
  }
  // No event interface, so GetEventInfo answers null and FireEvent would answer
  // DISP_E_MEMBERNOTFOUND.
  static const TypeInfo* Events() { return nullptr; }

  // Records each method that actually ran, so refused calls can be shown to have run nothing.
  std::vector<std::string> calls;

 private:
  std::int16_t GetShort() const { return short_; }
  void SetShort(std::int16_t v) { short_ = v; }
  std::u16string GetText() const { return text_; }
  void SetText(const std::u16string& v) { text_ = v; }
  std::int32_t GetLong() const { return long_; }
  void SetLong(std::int32_t v) { long_ = v; }
  bool GetReady() const { return true; }
  std::int32_t Login() {
    calls.push_back("Login");
    return 1;
  }
  // Records its converted arguments as text, so the test sees their order and converted values.
  std::int16_t MakeCall(std::u16string digits, std::int16_t mode, std::int32_t record, std::int16_t type) {
    calls.push_back("MakeCall " + std::string(digits.begin(), digits.end()) + " " + std::to_string(mode) +
                    " " + std::to_string(record) + " " + std::to_string(type));
    return -99;
  }
  std::int16_t Flag(bool on) { return on ? 1 : 0; }
  void AboutBox() { calls.push_back("AboutBox"); }

  // These are what the first reads see, e.g. ServerPort 49700.
  std::int16_t short_ = 1;
  std::u16string text_ = u"127.0.0.1";
  std::int32_t long_ = 49700;
};

// Adopt takes over the reference the new object starts with; the live-count test below shows one
// Ref holding a count of 1.
Ref<Probe> NewProbe() { return Ref<Probe>::Adopt(new Probe); }

// Only letter case is ignored: a trailing space, an inserted underscore or an empty name all give
// DISP_E_UNKNOWNNAME.
TEST(ComponentDispatchTest, FindsNamesFoldingAsciiCaseOnly) {
  Ref<Probe> p = NewProbe();
  struct Case {
    const char* name;
    HRESULT hr;
    DispId id;
  } const cases[] = {
      {"ServerIP", S_OK, 4}, {"serverip", S_OK, 4}, {"SERVERIP", S_OK, 4},
      {"makeCALL", S_OK, 70}, {"aboutbox", S_OK, -552}, {"ServerIP ", DISP_E_UNKNOWNNAME, 0},
      {"Server_IP", DISP_E_UNKNOWNNAME, 0}, {"", DISP_E_UNKNOWNNAME, 0},
  };
  for (const Case& c : cases) {
    // The sentinel would show through if a successful look-up failed to write the id.
    DispId id = 12345;
    EXPECT_EQ(p->GetIDsOfNames(c.name, &id), c.hr) << c.name;
    if (c.hr == S_OK) {
      EXPECT_EQ(id, c.id) << c.name;
    }
  }
}

TEST(ComponentDispatchTest, PropertiesKeepWhatWasPut) {
  Ref<Probe> p = NewProbe();
  Variant v;
  ASSERT_EQ(GetProperty(p.get(), "ServerPort", &v), S_OK);
  EXPECT_EQ(v, Variant::I4(49700));
  // The name is lower-case and the value an I2; reading back by DISPID 7 yields I4(123), the
  // property's declared type.
  ASSERT_EQ(PutProperty(p.get(), "serverport", Variant::I2(123)), S_OK);  // short widened
  ASSERT_EQ(p->Invoke(7, InvokeKind::kPropertyGet, {}, &v, nullptr), S_OK);
  EXPECT_EQ(v, Variant::I4(123));
  ASSERT_EQ(PutProperty(p.get(), "ServerIP", Variant::Text(u"10.1.2.3")), S_OK);
  ASSERT_EQ(GetProperty(p.get(), "ServerIP", &v), S_OK);
  EXPECT_EQ(v, Variant::Text(u"10.1.2.3"));
  // -1 fits a short, so narrowing succeeds and reads back as I2(-1); a value out of range gives
  // DISP_E_OVERFLOW, as the refusal test shows.
  ASSERT_EQ(PutProperty(p.get(), "ServerSystemID", Variant::I4(-1)), S_OK);  // long narrowed
  ASSERT_EQ(GetProperty(p.get(), "ServerSystemID", &v), S_OK);
  EXPECT_EQ(v, Variant::I2(-1));
}

TEST(ComponentDispatchTest, MethodsGetConvertedArgumentsInOrder) {
  Ref<Probe> p = NewProbe();
  Variant result;
  // I4(2) becomes the short siMode and Bool(true) the long bDoRecord.
  ASSERT_EQ(CallMethod(p.get(), "MakeCall",
                       {Variant::Text(u"0101234"), Variant::I4(2), Variant::Bool(true), Variant::I2(3)}, &result),
            S_OK);
  EXPECT_EQ(result, Variant::I2(-99));
  ASSERT_EQ(p->calls.size(), 1u);
  EXPECT_EQ(p->calls[0], "MakeCall 0101234 2 -1 3");  // true is -1 as a number
  // I4(7) converts to true, so Flag answers 1.
  ASSERT_EQ(CallMethod(p.get(), "Flag", {Variant::I4(7)}, &result), S_OK);
  EXPECT_EQ(result, Variant::I2(1));
  ASSERT_EQ(CallMethod(p.get(), "AboutBox", {}, &result), S_OK);
  // A void method leaves the result empty.
  EXPECT_TRUE(result.is_empty());
  ASSERT_EQ(CallMethod(p.get(), "Login", {}, nullptr), S_OK);  // a null result is allowed
  EXPECT_EQ(p->calls.back(), "Login");
}

// Each case must fail before the member runs: calls stays empty and ServerPort keeps 49700
// afterwards.
TEST(ComponentDispatchTest, RefusesBadCallsWithoutRunningTheMember) {
  Ref<Probe> p = NewProbe();
  struct Case {
    const char* what;
    DispId id;
    InvokeKind kind;
    Args args;
    HRESULT hr;
    std::size_t arg_error;  // checked for conversion failures
  } const cases[] = {
      {"unknown DISPID", 9999, InvokeKind::kMethod, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"too few", 70, InvokeKind::kMethod, {Variant::Text(u"1")}, DISP_E_BADPARAMCOUNT, 0},
      {"too many", 16, InvokeKind::kMethod, {Variant::I2(1)}, DISP_E_BADPARAMCOUNT, 0},
      {"text for a short", 70, InvokeKind::kMethod,
       {Variant::Text(u"1"), Variant::Text(u"2"), Variant::I4(0), Variant::I2(0)}, DISP_E_TYPEMISMATCH, 1},
      {"too big for a short", 70, InvokeKind::kMethod,
       {Variant::Text(u"1"), Variant::I2(0), Variant::I4(0), Variant::I4(70000)}, DISP_E_OVERFLOW, 3},
      {"method read as property", 16, InvokeKind::kPropertyGet, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"property called as method", 4, InvokeKind::kMethod, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"put of a read-only property", 8, InvokeKind::kPropertyPut, {Variant::Bool(false)},
       DISP_E_MEMBERNOTFOUND, 0},
      {"put without a value", 4, InvokeKind::kPropertyPut, {}, DISP_E_BADPARAMCOUNT, 0},
      {"get with an argument", 4, InvokeKind::kPropertyGet, {Variant::I2(1)}, DISP_E_BADPARAMCOUNT, 0},
      {"text put into a long", 7, InvokeKind::kPropertyPut, {Variant::Text(u"80")}, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    // The sentinels would show a failing call writing its outputs; only arg_error is checked, and
    // only for conversion failures.
    std::size_t arg_error = 77;
    Variant result = Variant::I2(42);
    EXPECT_EQ(p->Invoke(c.id, c.kind, c.args, &result, &arg_error), c.hr) << c.what;
    // arg_error is the zero-based position of the failing argument: 1 for the text given to
    // siMode, 3 for 70000 given to siOutboundType.
    if (c.hr == DISP_E_TYPEMISMATCH || c.hr == DISP_E_OVERFLOW) {
      EXPECT_EQ(arg_error, c.arg_error) << c.what;
    }
  }
  EXPECT_TRUE(p->calls.empty());
  Variant v;
  ASSERT_EQ(GetProperty(p.get(), "ServerPort", &v), S_OK);
  EXPECT_EQ(v, Variant::I4(49700)) << "a refused put changes nothing";
  // A name absent from the table answers DISP_E_UNKNOWNNAME, the code GetIDsOfNames gives.
  EXPECT_EQ(CallMethod(p.get(), "NoSuchMember", {}, &v), DISP_E_UNKNOWNNAME);
}

TEST(ComponentDispatchTest, TypeInformationDescribesEveryMember) {
  Ref<Probe> p = NewProbe();
  const TypeInfo* info = p->GetTypeInfo();
  ASSERT_NE(info, nullptr);
  // An empty problem() means every member went into the table without a mistake.
  EXPECT_EQ(info->problem(), "");
  EXPECT_EQ(info->name(), "_DProbe");
  std::vector<std::string> lines;
  // Whole descriptions are compared, so member order and every parameter name and type are checked
  // at once.
  for (const MemberInfo& m : info->members()) lines.push_back(std::to_string(m.id) + " " + DescribeMember(m));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1 property short ServerSystemID",
                       "4 property text ServerIP",
                       "7 property long ServerPort",
                       "8 readonly property bool Ready",
                       "16 long Login()",
                       "70 short MakeCall(text bstrDigit, short siMode, long bDoRecord, short siOutboundType)",
                       "75 short Flag(bool bTrueFalse)",
                       "-552 void AboutBox()",
                   }));
  const MemberInfo* call = info->FindById(70);
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->params.size(), 4u);
  EXPECT_EQ(call->params[2].name, "bDoRecord");
  // bDoRecord is declared long, although the method test passes it a Bool; conversion happens at
  // the call.
  EXPECT_EQ(call->params[2].type, VarType::kI4);
  EXPECT_EQ(p->GetEventInfo(), nullptr);
}

// Sloppy has no dispatch base; the tables below use it only as the target of member pointers.
struct Sloppy {
  std::int16_t One() { return 1; }
  std::int16_t Two(std::int16_t a) { return a; }
};

TEST(ComponentDispatchTableTest, MistakesInATableAreReportedAndLeftOut) {
  DispatchTable<Sloppy> dup("_DSloppy", Guid{});
  // A second member with DISPID 1 is reported in problem() and dropped, leaving one member.
  dup.Method(1, "One", &Sloppy::One).Method(1, "Other", &Sloppy::One);
  EXPECT_NE(dup.Info().problem().find("DISPID 1"), std::string::npos) << dup.Info().problem();
  EXPECT_EQ(dup.Info().members().size(), 1u);

  DispatchTable<Sloppy> same_name("_DSloppy", Guid{});
  // "ONE" collides with "One" although their case differs, and problem() names it.
  same_name.Method(1, "One", &Sloppy::One).Method(2, "ONE", &Sloppy::One);
  EXPECT_NE(same_name.Info().problem().find("ONE"), std::string::npos) << same_name.Info().problem();

  DispatchTable<Sloppy> names("_DSloppy", Guid{});
  // Two takes a parameter but no name list is given, so the member is left out and Invoke of
  // DISPID 2 answers DISP_E_MEMBERNOTFOUND.
  names.Method(2, "Two", &Sloppy::Two);  // one parameter, no name for it
  EXPECT_NE(names.Info().problem().find("Two"), std::string::npos) << names.Info().problem();
  EXPECT_TRUE(names.Info().members().empty());
  Sloppy s;
  EXPECT_EQ(names.Invoke(s, 2, InvokeKind::kMethod, {Variant::I2(1)}, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST(ComponentDispatchTableTest, CustomMembersGetConvertedArgumentsAndPassTheirAnswerOn) {
  DispatchTable<Sloppy> t("_DSloppy", Guid{});
  // The custom member declares one short parameter, so the lambda gets converted arguments: I4(9)
  // arrives as I2(9).
  MemberInfo m = MethodMember(5, "Echo", {{"siValue", VarType::kI2}}, VarType::kI2);
  std::vector<Args> seen;
  t.Custom(m, [&](Sloppy&, const Args& args, Variant* result) {
    seen.push_back(args);
    if (args[0].i2_value() < 0) return E_INVALIDARG;
    *result = args[0];
    return S_OK;
  });
  EXPECT_EQ(t.Info().problem(), "");
  Sloppy s;
  Variant result;
  ASSERT_EQ(t.Invoke(s, 5, InvokeKind::kMethod, {Variant::I4(9)}, &result, nullptr), S_OK);
  EXPECT_EQ(result, Variant::I2(9));
  // The lambda's own failure code is passed on unchanged.
  EXPECT_EQ(t.Invoke(s, 5, InvokeKind::kMethod, {Variant::I2(-1)}, &result, nullptr), E_INVALIDARG);
  EXPECT_EQ(t.Invoke(s, 5, InvokeKind::kPropertyGet, {}, &result, nullptr), DISP_E_MEMBERNOTFOUND);
  // Neither the property-get nor the text argument reaches the lambda, which is why seen holds
  // only two lists.
  EXPECT_EQ(t.Invoke(s, 5, InvokeKind::kMethod, {Variant::Text(u"9")}, &result, nullptr), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Args{Variant::I2(9)}));
}

TEST(ComponentDispatchTest, ObjectsCountAsLiveUntilTheLastRelease) {
  // Counts are compared with this starting value, since other objects may already be live.
  std::int32_t before = ModuleLiveObjects();
  Ref<Probe> p = NewProbe();
  EXPECT_EQ(ModuleLiveObjects(), before + 1);
  // The copy keeps the Probe alive after p is reset, so the live count stays one higher.
  Ref<Probe> second = p;  // a second reference keeps it alive
  p.reset();
  EXPECT_EQ(ModuleLiveObjects(), before + 1);
  // With one Ref left the count is 1, so AddRef answers 2 and the matching Release 1.
  EXPECT_EQ(second->AddRef(), 2u);
  EXPECT_EQ(second->Release(), 1u);
  second.reset();
  // Resetting the last Ref deletes the Probe, and its destructor lowers the live count.
  EXPECT_EQ(ModuleLiveObjects(), before);
}

}  // namespace
}  // namespace component
