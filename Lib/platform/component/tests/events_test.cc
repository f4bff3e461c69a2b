// Events: firing checks the event interface, converts arguments and reaches every advised
// sink; connections come and go safely, also from inside a handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_call.h"
#include "object_base.h"

namespace component {
namespace {

// Gives the tests an object with an empty dispatch table and a two-member event interface; Fire
// hands its arguments straight to FireEvent so each test can raise events by DISPID.
class Emitter : public TableObject<Emitter> {
 public:
  static const DispatchTable<Emitter>& Table() {
    static const DispatchTable<Emitter> table("_DEmitter", Guid{});
    return table;
  }
  // The event interface is built once in a function-local static: member 2 takes no parameters,
  // and member 13 declares text, text, short, long, the types Fire checks and converts arguments
  // against.
  static const TypeInfo* Events() {
    static const TypeInfo events = [] {
      TypeInfo e("_DEmitterEvents", Guid{});
      e.AddMember(MethodMember(2, "RingStop"));
      e.AddMember(MethodMember(13, "onAgentMonitoringData",
                               {{"bstrAgentID", VarType::kText},
                                {"bstrExtension", VarType::kText},
                                {"siCurrentState", VarType::kI2},
                                {"lStateKeepTime", VarType::kI4}}));
      return e;
    }();
    return &events;
  }
  HRESULT Fire(DispId id, const Args& args) { return FireEvent(id, args); }
};

// One delivery as a sink saw it, with the arguments copied so later checks see exactly what
// arrived.
struct Received {
  DispId id;
  Args args;
};

TEST(ComponentEventsTest, DeliversConvertedArgumentsToEverySink) {
  Ref<Emitter> e = Ref<Emitter>::Adopt(new Emitter);
  std::vector<Received> first, second;
  Ref<EventSink> a = MakeEventSink([&](DispId id, const Args& args) { first.push_back({id, args}); });
  Ref<EventSink> b = MakeEventSink([&](DispId id, const Args& args) { second.push_back({id, args}); });
  std::uint32_t ca = 0, cb = 0;
  ASSERT_EQ(e->Advise(a.get(), &ca), S_OK);
  ASSERT_EQ(e->Advise(b.get(), &cb), S_OK);
  // Each connection gets a nonzero cookie of its own, which is why Unadvise(0) below can only
  // report no connection.
  EXPECT_NE(ca, 0u);
  EXPECT_NE(ca, cb);

  // The third and fourth arguments are sent as long then short on purpose: the sinks get them
  // converted to the declared short and long, so I4(2) arrives as I2(2) and I2(5) as I4(5).
  ASSERT_EQ(e->Fire(13, {Variant::Text(u"ADMIN"), Variant::Text(u"3"), Variant::I4(2), Variant::I2(5)}), S_OK);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].id, 13);
  EXPECT_EQ(first[0].args, (Args{Variant::Text(u"ADMIN"), Variant::Text(u"3"), Variant::I2(2), Variant::I4(5)}));
  EXPECT_EQ(second.size(), 1u);

  ASSERT_EQ(e->Unadvise(ca), S_OK);
  ASSERT_EQ(e->Fire(2, {}), S_OK);
  EXPECT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].id, 2);
  // A cookie stops working once unadvised, so a repeated Unadvise reports no connection rather
  // than succeeding twice.
  EXPECT_EQ(e->Unadvise(ca), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(e->Unadvise(0), CONNECT_E_NOCONNECTION);
}

TEST(ComponentEventsTest, RefusesEventsThatDoNotFitTheInterface) {
  Ref<Emitter> e = Ref<Emitter>::Adopt(new Emitter);
  int delivered = 0;
  Ref<EventSink> s = MakeEventSink([&](DispId, const Args&) { ++delivered; });
  std::uint32_t cookie = 0;
  ASSERT_EQ(e->Advise(s.get(), &cookie), S_OK);
  // Each call breaks the interface in one way: an unknown DISPID, an argument for the
  // parameterless member 2, text where a short is declared, and 40000, which is above the short
  // maximum of 32767; a refused event reaches no sink.
  EXPECT_EQ(e->Fire(99, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(e->Fire(2, {Variant::I2(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(e->Fire(13, {Variant::Text(u"A"), Variant::Text(u"B"), Variant::Text(u"C"), Variant::I4(0)}),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(e->Fire(13, {Variant::Text(u"A"), Variant::Text(u"B"), Variant::I4(40000), Variant::I4(0)}),
            DISP_E_OVERFLOW);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(e->Advise(nullptr, &cookie), E_POINTER);
}

TEST(ComponentEventsTest, ASinkMayDisconnectFromInsideItsHandler) {
  Ref<Emitter> e = Ref<Emitter>::Adopt(new Emitter);
  std::uint32_t self_cookie = 0, other_cookie = 0;
  int self_calls = 0, other_calls = 0;
  // The handler reads self_cookie by reference, so it unadvises with the cookie Advise writes
  // below; during the first Fire this removes its own connection and, after the reset, its last
  // reference, while other must still be called.
  Ref<EventSink> self = MakeEventSink([&](DispId, const Args&) {
    ++self_calls;
    e->Unadvise(self_cookie);
  });
  Ref<EventSink> other = MakeEventSink([&](DispId, const Args&) { ++other_calls; });
  ASSERT_EQ(e->Advise(self.get(), &self_cookie), S_OK);
  ASSERT_EQ(e->Advise(other.get(), &other_cookie), S_OK);
  self.reset();  // the connection holds the only reference now, and the handler drops it
  ASSERT_EQ(e->Fire(2, {}), S_OK);
  ASSERT_EQ(e->Fire(2, {}), S_OK);
  // The first Fire reaches both sinks and the second only other, giving 1 and 2.
  EXPECT_EQ(self_calls, 1);
  EXPECT_EQ(other_calls, 2);
}

}  // namespace
}  // namespace component
