// One control in the shell: created by ProgID or class ID through the registry store, given
// the shell's site, shown, advised with a sink that prints every event as it is fired, and
// driven by command lines (command.h) whose results it prints.
//
// Everything runs on the caller's thread: the control's messages and timers are delivered
// only while the session pumps (Pump, or inside wait and pump), and events fired during a
// call are printed before the call's result. Output lines (output.h):
//   NAME = VALUE            get, call (nothing after "=" for a method without a result)
//   event NAME(ARG, ...)    every event, when fired
//   dialog "TITLE": "TEXT"  a modal dialog of the control
//   timeout EVENT           a wait that ran out
//   error: WHAT             a line that could not be carried out
//   ID SIGNATURE            members: the dispatch members, then "ID event NAME(...)" lines
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "command.h"
#include "fired_events.h"
#include "object.h"
#include "shell_site.h"

namespace shell {

enum class LineResult {
  kDone,     // carried out (or nothing to do)
  kError,    // "error: ..." printed
  kTimeout,  // "timeout EVENT" printed
  kQuit,
};

class ShellSession {
 public:
  explicit ShellSession(std::ostream& out) : out_(out) {}
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // Creates the control named by a ProgID or a class ID "{...}" and shows it. False with the
  // reason (and the result code) in *error.
  bool Start(const std::string& name, std::string* error);

  // Carries out one command line.
  LineResult Execute(const std::string& line);
  // Prints "error: WHAT" (for lines the caller refuses itself, such as an overlong one).
  LineResult Fail(const std::string& what);

  // The control's window descriptor to poll (-1 when it has none), and one round of its
  // messages when that descriptor is readable.
  int WindowFd();
  void Pump();

 private:
  using Clock = std::chrono::steady_clock;

  LineResult Set(const Command& c);
  LineResult Get(const Command& c);
  LineResult Call(const Command& c);
  LineResult Wait(const Command& c);
  LineResult PumpFor(const Command& c);
  LineResult Members();

  // Pumps until `done` answers true (checked before each round) or `deadline` passes.
  bool PumpUntil(Clock::time_point deadline, const std::function<bool()>& done);
  void OnEvent(component::DispId id, const component::Args& args);
  void DrawIfAsked();
  const component::MemberInfo* FindMember(const std::string& name, std::string* error);

  std::ostream& out_;
  component::Ref<component::Object> control_;
  component::Ref<ShellSite> site_;
  component::Ref<component::EventSink> sink_;
  std::uint32_t cookie_ = 0;
  FiredEvents fired_;
};

}  // namespace shell
