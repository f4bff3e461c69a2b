/*
 * Implements the session: Start creates the control, lends it the site, advises the sink, then
 * activates and draws it once. Execute tokenizes and parses a line and dispatches it to one
 * handler per command kind. Handlers look the member up in the control's type or event info, parse
 * text arguments by the member's declared type, go through Invoke, and print one result line or an
 * error. Events come in through the sink to OnEvent, which prints them and records them in fired_
 * for Wait. Wait and pump share PumpUntil, which polls the window descriptor and redraws whenever
 * the site was invalidated.
 */
#include "shell_session.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "host_call.h"
#include "host_create.h"
#include "module_loader.h"
#include "output.h"
#include "tokenizer.h"
#include "values.h"

namespace shell {
namespace {

using component::Args;
using component::InvokeKind;
using component::MemberInfo;
using component::MemberKind;
using component::Variant;

// The size the control is shown with; a terminal has no real one to offer.
constexpr int kShowWidth = 400;
constexpr int kShowHeight = 300;

// Builds the reason printed after "error: " for a failed Invoke, such as "set Count failed with "
// followed by the formatted result code.
std::string Failure(const char* what, const std::string& name, component::HRESULT hr) {
  return std::string(what) + " " + name + " failed with " + component::FormatResult(hr);
}

}  // namespace

// Undoes Start in reverse order. Unadvise runs only when Advise gave a cookie. The site is taken
// back before the control is released, since the site writes to out_. FreeUnusedModules runs only
// after control_ is reset, so this session holds nothing from the module by then. A Start that
// failed after creating the control still leaves control_ set, so this cleanup covers that case
// too.
ShellSession::~ShellSession() {
  if (!control_) return;
  if (cookie_ != 0) control_->Unadvise(cookie_);
  control_->SetSite(nullptr);
  control_.reset();
  component::FreeUnusedModules();
}

// The site is set before Advise and Activate, so a dialog or an invalidation during them is
// already handled. The sink is always built but is advised only when the control has event info;
// otherwise cookie_ stays 0.
bool ShellSession::Start(const std::string& name, std::string* error) {
  std::string why;
  component::HRESULT hr = component::CreateInstance(name, &control_, &why);
  if (component::Failed(hr)) {
    *error = "cannot create " + name + ": " + (why.empty() ? "" : why + " ") + "(" +
             component::FormatResult(hr) + ")";
    return false;
  }
  site_ = ShellSite::Make(out_);
  control_->SetSite(site_.get());
  // The sink calls back into this session, which is why the destructor unadvises before the
  // session's members go away.
  sink_ = component::MakeEventSink([this](component::DispId id, const Args& args) { OnEvent(id, args); });
  if (control_->GetEventInfo() != nullptr) {
    hr = control_->Advise(sink_.get(), &cookie_);
    if (component::Failed(hr)) {
      *error = "cannot connect to the events of " + name + " (" + component::FormatResult(hr) + ")";
      return false;
    }
  }
  // A control without a window answers E_NOTIMPL; it is still callable.
  hr = control_->Activate(kShowWidth, kShowHeight);
  if (component::Failed(hr) && hr != component::E_NOTIMPL) {
    *error = "cannot show " + name + " (" + component::FormatResult(hr) + ")";
    return false;
  }
  // One draw right after showing, into a context that discards everything, so the control paints
  // once before it ever invalidates itself.
  NullDrawContext nothing;
  control_->Draw(&nothing, component::Rect{0, 0, kShowWidth, kShowHeight});
  return true;
}

// Names the event from the event info and falls back to "#" plus the dispatch ID (for example
// "#7") when either is unknown. Such a name cannot match a wait, because Wait looks names up in
// the same info. Printing happens immediately, so an event fired inside an Invoke appears before
// that call's result line.
void ShellSession::OnEvent(component::DispId id, const Args& args) {
  const component::TypeInfo* events = control_ ? control_->GetEventInfo() : nullptr;
  const MemberInfo* event = events != nullptr ? events->FindById(id) : nullptr;
  const std::string name = event != nullptr ? event->name : "#" + std::to_string(id);
  std::string line = "event " + name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) line += (i > 0 ? ", " : "") + FormatValue(args[i]);
  EmitLine(out_, line + ")");
  fired_.Record(name);
}

// With -1, poll ignores the entry and only sleeps out its timeout, so PumpUntil still honours its
// deadline for a control without a window.
int ShellSession::WindowFd() { return control_ ? control_->WindowFd() : -1; }

void ShellSession::Pump() {
  if (!control_) return;
  control_->PumpMessages();
  DrawIfAsked();
}

// Taking the flag clears it, so one draw answers every Invalidate since the last draw.
void ShellSession::DrawIfAsked() {
  if (!site_ || !site_->TakeInvalidated()) return;
  NullDrawContext nothing;
  control_->Draw(&nothing, component::Rect{0, 0, kShowWidth, kShowHeight});
}

// Sleeps in poll for at most a second at a time. If nothing arrives, a 2.5 s wait polls for about
// 1000, 1000 and 500 ms, then takes the left == 0 branch. Each readable poll leads to exactly one
// Pump.
bool ShellSession::PumpUntil(Clock::time_point deadline, const std::function<bool()>& done) {
  for (;;) {
    if (done()) return true;
    const Clock::time_point now = Clock::now();
    // Rounding up means 0.3 ms left still polls for 1 ms instead of spinning with a timeout of 0
    // until the clock passes the deadline.
    const long long left =
        now >= deadline ? 0 : std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd fd{WindowFd(), POLLIN, 0};
    // The one-second cap makes the loop re-read the clock and re-check done at least once a
    // second.
    const bool ready = poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000))) > 0 &&
                       (fd.revents & POLLIN) != 0;
    // At the deadline what is already due is still delivered once (so "wait EVENT 0" sees a
    // message posted just before), but no more: a control that keeps posting to itself
    // must not hold the shell past its time.
    if (left == 0) {
      if (ready) Pump();
      return done();
    }
    if (ready) Pump();
  }
}

LineResult ShellSession::Fail(const std::string& what) {
  EmitLine(out_, "error: " + what);
  return LineResult::kError;
}

// Tokenizer and parser errors share one reason string. An empty word list parses to kNone and
// prints nothing.
LineResult ShellSession::Execute(const std::string& line) {
  std::vector<std::string> words;
  std::string error;
  Command c;
  if (!SplitWords(line, &words, &error) || !ParseCommand(words, &c, &error)) return Fail(error);
  switch (c.kind) {
    case CommandKind::kNone: return LineResult::kDone;
    case CommandKind::kSet: return Set(c);
    case CommandKind::kGet: return Get(c);
    case CommandKind::kCall: return Call(c);
    case CommandKind::kWait: return Wait(c);
    case CommandKind::kPump: return PumpFor(c);
    case CommandKind::kMembers: return Members();
    case CommandKind::kQuit: return LineResult::kQuit;
  }
  // Reached only for a kind value outside the enumerators.
  return LineResult::kDone;
}

// The run tests show the lookup matching regardless of case ("CALL add", "set caption"). Handlers
// therefore print m->name, the declared spelling, not the word as typed.
const MemberInfo* ShellSession::FindMember(const std::string& name, std::string* error) {
  const component::TypeInfo* info = control_->GetTypeInfo();
  const MemberInfo* m = info != nullptr ? info->FindByName(name) : nullptr;
  if (m == nullptr) *error = "no member " + Quote(name) + " (see members)";
  return m;
}

LineResult ShellSession::Set(const Command& c) {
  std::string error;
  const MemberInfo* m = FindMember(c.name, &error);
  if (m == nullptr) return Fail(error);
  // Kind and read-only checks come before parsing the value, so "set Version x" reports read-only,
  // not a bad number.
  if (m->kind != MemberKind::kProperty) return Fail(m->name + " is a method: call it");
  if (m->readonly) return Fail(m->name + " is read-only");
  Variant value;
  // The parser guarantees exactly one argument for set, so args[0] exists.
  if (!ParseValue(c.args[0], m->type, &value, &error)) return Fail(m->name + ": " + error);
  const component::HRESULT hr = control_->Invoke(m->id, InvokeKind::kPropertyPut, {value}, nullptr, nullptr);
  if (component::Failed(hr)) return Fail(Failure("set", m->name, hr));
  // A property change may have invalidated the control; the redraw happens before the next line is
  // read.
  DrawIfAsked();
  return LineResult::kDone;
}

LineResult ShellSession::Get(const Command& c) {
  std::string error;
  const MemberInfo* m = FindMember(c.name, &error);
  if (m == nullptr) return Fail(error);
  if (m->kind != MemberKind::kProperty) return Fail(m->name + " is a method: call it");
  Variant value;
  const component::HRESULT hr = control_->Invoke(m->id, InvokeKind::kPropertyGet, {}, &value, nullptr);
  if (component::Failed(hr)) return Fail(Failure("get", m->name, hr));
  EmitLine(out_, m->name + " = " + FormatValue(value));
  return LineResult::kDone;
}

LineResult ShellSession::Call(const Command& c) {
  std::string error;
  const MemberInfo* m = FindMember(c.name, &error);
  if (m == nullptr) return Fail(error);
  if (m->kind != MemberKind::kMethod) return Fail(m->name + " is a property: use get or set");
  // Parameter counts must match exactly. The message quotes the full signature, for example "Add
  // takes 2 argument(s): long Add(short a, long b)".
  if (c.args.size() != m->params.size())
    return Fail(m->name + " takes " + std::to_string(m->params.size()) + " argument(s): " +
                component::DescribeMember(*m));
  Args args(c.args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Arguments are numbered from 1 in the message, for example "Add argument 2 (b)". Parsing
    // stops at the first bad one, before anything is invoked.
    if (!ParseValue(c.args[i], m->params[i].type, &args[i], &error))
      return Fail(m->name + " argument " + std::to_string(i + 1) + " (" + m->params[i].name + "): " + error);
  }
  const std::string& name = m->name;
  Variant result;
  const component::HRESULT hr = control_->Invoke(m->id, InvokeKind::kMethod, args, &result, nullptr);
  if (component::Failed(hr)) return Fail(Failure("call", name, hr));
  const std::string value = FormatValue(result);
  // A method without a result formats as empty and prints "AboutBox =" with no trailing space.
  EmitLine(out_, value.empty() ? name + " =" : name + " = " + value);
  DrawIfAsked();
  return LineResult::kDone;
}

LineResult ShellSession::Wait(const Command& c) {
  const component::TypeInfo* events = control_->GetEventInfo();
  const MemberInfo* event = events != nullptr ? events->FindByName(c.name) : nullptr;
  if (event == nullptr) return Fail("no event " + Quote(c.name) + " (see members)");
  const std::string name = event->name;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(c.seconds));
  if (PumpUntil(deadline, [&] { return fired_.Take(name); })) return LineResult::kDone;
  EmitLine(out_, "timeout " + name);
  return LineResult::kTimeout;
}

// done never answers true, so this always pumps until the deadline; the result is ignored.
LineResult ShellSession::PumpFor(const Command& c) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(c.seconds));
  PumpUntil(deadline, [] { return false; });
  return LineResult::kDone;
}

// Dispatch members are listed first, then events, each prefixed with its dispatch ID.
LineResult ShellSession::Members() {
  const component::TypeInfo* info = control_->GetTypeInfo();
  if (info != nullptr)
    for (const MemberInfo& m : info->members())
      EmitLine(out_, std::to_string(m.id) + " " + component::DescribeMember(m));
  const component::TypeInfo* events = control_->GetEventInfo();
  if (events != nullptr) {
    for (const MemberInfo& m : events->members()) {
      std::string signature = component::DescribeMember(m);
      // An event returns nothing: "void Rung(...)" reads "event Rung(...)".
      signature = "event" + signature.substr(signature.find(' '));
      EmitLine(out_, std::to_string(m.id) + " " + signature);
    }
  }
  return LineResult::kDone;
}

}  // namespace shell
