// A windowed test control for the shell. Shown, it gets its first WM_SIZE on the first pump
// and starts timer 1; each tick fires Tick(n) until TickLimit ticks have been fired, so a
// transcript stays the same from run to run. Post(n) posts a message that fires Posted(n)
// when the host next pumps. Flip and Echo answer bool and text, Enabled and Label hold them.
// Say writes a line to the process's standard output, as a library's console log does.
#include <cstdint>
#include <cstdio>
#include <string>

#include "component.h"
#include "message_window.h"
#include "ticker_module.h"

namespace {

using component::DispatchTable;
using component::GuidOf;
using component::TypeInfo;
using component::Variant;
using component::VarType;

constexpr std::uint32_t kTickTimer = 1;
constexpr std::uint32_t kPostedMessage = platform::WM_USER + 1;
constexpr component::DispId kTick = 1;
constexpr component::DispId kPosted = 2;

class Ticker : public component::TableObject<Ticker> {
 public:
  Ticker() : window_([this](std::uint32_t m, std::uint32_t w, std::uint32_t l) { OnMessage(m, w, l); }) {}

  static const DispatchTable<Ticker>& Table() {
    static const DispatchTable<Ticker> table = [] {
      DispatchTable<Ticker> t("_DTicker", GuidOf(ticker::kDispatchIid));
      t.Property(1, "Interval", &Ticker::GetInterval, &Ticker::SetInterval);
      t.Property(2, "TickLimit", &Ticker::GetTickLimit, &Ticker::SetTickLimit);
      t.Property(3, "Enabled", &Ticker::GetEnabled, &Ticker::SetEnabled);
      t.Property(4, "Label", &Ticker::GetLabel, &Ticker::SetLabel);
      t.Method(5, "Post", &Ticker::Post, {"siValue"});
      t.Method(6, "Flip", &Ticker::Flip, {"bValue"});
      t.Method(7, "Echo", &Ticker::Echo, {"bstrText"});
      t.Method(8, "Say", &Ticker::Say, {"bstrText"});
      return t;
    }();
    return table;
  }
  static const TypeInfo* Events() {
    static const TypeInfo events = [] {
      TypeInfo e("_DTickerEvents", GuidOf(ticker::kEventsIid));
      e.AddMember(component::MethodMember(kTick, "Tick", {{"lCount", VarType::kI4}}));
      e.AddMember(component::MethodMember(kPosted, "Posted", {{"siValue", VarType::kI2}}));
      return e;
    }();
    return &events;
  }

  component::HRESULT Activate(int width, int height) override {
    window_.Show(width, height);
    return component::S_OK;
  }
  int WindowFd() override { return window_.Fd(); }
  int PumpMessages() override {
    // The host may release the control from inside an event.
    component::Ref<Ticker> keep(this);
    return window_.Pump();
  }

 private:
  void OnMessage(std::uint32_t msg, std::uint32_t wParam, std::uint32_t) {
    if (msg == platform::WM_SIZE && !started_) {
      started_ = true;
      window_.SetTimer(kTickTimer, static_cast<std::uint32_t>(interval_));
    } else if (msg == platform::WM_TIMER && wParam == kTickTimer) {
      if (ticks_ >= limit_) {
        window_.KillTimer(kTickTimer);
      } else if (enabled_) {
        FireEvent(kTick, {Variant::I4(++ticks_)});
      }
    } else if (msg == kPostedMessage) {
      FireEvent(kPosted, {Variant::I2(static_cast<std::int16_t>(wParam))});
    }
  }

  std::int32_t GetInterval() const { return interval_; }
  void SetInterval(std::int32_t v) { interval_ = v < 1 ? 1 : v; }
  std::int16_t GetTickLimit() const { return limit_; }
  void SetTickLimit(std::int16_t v) { limit_ = v; }
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  std::u16string GetLabel() const { return label_; }
  void SetLabel(const std::u16string& v) { label_ = v; }
  void Post(std::int16_t v) { window_.Post(kPostedMessage, static_cast<std::uint16_t>(v), 0); }
  bool Flip(bool v) { return !v; }
  std::u16string Echo(const std::u16string& v) { return v; }
  void Say(const std::u16string& v) {
    std::string line;
    for (char16_t c : v) line += c < 0x80 ? static_cast<char>(c) : '?';
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

  platform::MessageWindow window_;
  bool started_ = false;
  std::int32_t interval_ = 20;
  std::int16_t limit_ = 3;
  std::int32_t ticks_ = 0;
  bool enabled_ = true;
  std::u16string label_ = u"ticker";
};

component::Object* NewTicker() { return new Ticker; }

const component::ModuleInfo& DescribeModule() {
  static const component::ModuleInfo module = [] {
    component::ModuleInfo m;
    m.typelib.libid = GuidOf(ticker::kLibid);
    m.typelib.help_text = "Ticker test module";
    m.typelib.interfaces = {&Ticker::Table().Info(), Ticker::Events()};
    component::ClassInfo ctl;
    ctl.clsid = GuidOf(ticker::kClsid);
    ctl.prog_id = ticker::kProgId;
    ctl.type_name = "Ticker Control";
    ctl.control = true;
    ctl.create = &NewTicker;
    m.classes = {ctl};
    return m;
  }();
  return module;
}

}  // namespace

COMPONENT_MODULE_ENTRY_POINTS(DescribeModule)
