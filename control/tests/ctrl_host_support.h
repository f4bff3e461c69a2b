// What the tests of the control module share: a host's view of Telvoq.so. Each test gets a
// scratch registry (the module registered into it), a scratch Windows directory for the
// control's log, the null sound device, and a host site, drawing context and event recorder
// of its own; helpers create the control by ProgID and pump its window on the real clock.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "component.h"
#include "ctrl_ids.h"
#include "module_test_dir.h"

namespace ctrltest {

using component::Args;
using component::DispId;
using component::Ref;
using component::Variant;

// A site the test owns on its stack: it records dialogs and repaint requests.
class RecordingSite final : public component::HostSite {
 public:
  std::uint32_t AddRef() override { return refs_.Increment(); }
  std::uint32_t Release() override { return refs_.Decrement(); }
  component::HRESULT ShowModalDialog(std::u16string_view title, std::u16string_view text) override {
    dialogs.push_back({std::u16string(title), std::u16string(text)});
    return component::S_OK;
  }
  void Invalidate() override { ++invalidations; }
  std::uint32_t refs() const { return refs_.value(); }

  struct Dialog {
    std::u16string title, text;
  };
  std::vector<Dialog> dialogs;
  int invalidations = 0;

 private:
  component::RefCount refs_;
};

class RecordingContext final : public component::DrawContext {
 public:
  struct Fill {
    component::Rect rect;
    component::Color color;
  };
  struct Text {
    int x, y;
    std::u16string text;
  };
  void FillRect(const component::Rect& r, component::Color c) override { fills.push_back({r, c}); }
  void DrawText(int x, int y, std::u16string_view t) override { texts.push_back({x, y, std::u16string(t)}); }
  std::vector<Fill> fills;
  std::vector<Text> texts;
};

struct Fired {
  DispId id;
  Args args;
};

class ControlHostTest : public ModuleTestDir {
 protected:
  void SetUp() override {
    ModuleTestDir::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_EQ(library_.Open(module_path_, &error), component::S_OK) << error;
    auto reg = reinterpret_cast<component::DllRegisterServerFn>(library_.Symbol(component::kDllRegisterServer));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), component::S_OK);
  }

  // The control, created the way a host creates it, with the recorder advised.
  Ref<component::Object> Create() {
    Ref<component::Object> o;
    std::string error;
    EXPECT_EQ(component::CreateInstance(telvoq::kCtrlProgId, &o, &error), component::S_OK) << error;
    if (!o) return o;
    std::uint32_t cookie = 0;
    EXPECT_EQ(o->Advise(sink_.get(), &cookie), component::S_OK);
    return o;
  }

  // Pumps the control's window, waiting on its descriptor, until `done` or `seconds` pass.
  // `control` may be released by an event handler meanwhile (the pump then stops).
  bool PumpUntil(Ref<component::Object>& control, const std::function<bool()>& done, int seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (!control || std::chrono::steady_clock::now() > end) return done();
      pollfd p{control->WindowFd(), POLLIN, 0};
      if (poll(&p, 1, 20) > 0) control->PumpMessages();
    }
    return true;
  }

  bool HasFired(DispId id) const {
    for (const Fired& f : fired_)
      if (f.id == id) return true;
    return false;
  }

  component::HRESULT Get(component::Object* o, const char* name, Variant* v) {
    return component::GetProperty(o, name, v);
  }
  Variant Call(component::Object* o, const char* name, const Args& args = {}) {
    Variant v;
    EXPECT_EQ(component::CallMethod(o, name, args, &v), component::S_OK) << name;
    return v;
  }

  // Every log line of the control so far, all files together.
  std::string LogText() const {
    std::string all;
    const std::string dir = LogDir();
    if (!std::filesystem::exists(dir)) return all;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all += ss.str();
    }
    return all;
  }

  component::Library library_;
  std::vector<Fired> fired_;
  // Runs after each event is recorded; a test sets it to act as the host's handler.
  std::function<void(const Fired&)> on_event_;
  Ref<component::EventSink> sink_ = component::MakeEventSink([this](DispId id, const Args& a) {
    fired_.push_back({id, a});
    if (auto fn = on_event_) fn(fired_.back());
  });
};

}  // namespace ctrltest
