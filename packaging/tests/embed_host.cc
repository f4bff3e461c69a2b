// A program hosting the control as another team would write one, built only from what the
// telvoq-dev package installs (pkg-config telvoq): it creates the control registered on this
// machine, logs an agent in to a CTI server and prints the agent's name.
//
//   embed_host PORT AGENT_ID PASSWORD EXTENSION
//
// Exit code 0 when the agent logged in, 1 otherwise, with the reason on standard error.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <component.h>

namespace {

using component::Variant;

std::u16string Utf16(const char* ascii) {
  std::u16string text;
  for (const char* p = ascii; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
  return text;
}

bool Check(component::HRESULT hr, const char* what) {
  if (component::Succeeded(hr)) return true;
  std::fprintf(stderr, "embed_host: %s failed with %s\n", what, component::FormatResult(hr).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: embed_host PORT AGENT_ID PASSWORD EXTENSION\n");
    return 1;
  }
  component::Ref<component::Object> control;
  std::string why;
  if (!Check(component::CreateInstance("KAVLONCLIENT.KavlonClientCtrl.1", &control, &why),
             "creating the control")) {
    std::fprintf(stderr, "embed_host: %s\n", why.c_str());
    return 1;
  }
  const component::MemberInfo* event = control->GetEventInfo()->FindByName("onLoginOk");
  const component::DispId login_ok = event != nullptr ? event->id : -1;
  bool logged_in = false;
  component::Ref<component::EventSink> sink = component::MakeEventSink(
      [&](component::DispId id, const component::Args&) { logged_in = logged_in || id == login_ok; });
  std::uint32_t cookie = 0;
  Variant result;
  if (!Check(control->Advise(sink.get(), &cookie), "Advise") ||
      !Check(control->Activate(400, 300), "Activate") ||
      !Check(component::PutProperty(control.get(), "ServerIP", Variant::Text(u"127.0.0.1")), "ServerIP") ||
      !Check(component::PutProperty(control.get(), "ServerPort", Variant::I4(std::atoi(argv[1]))), "ServerPort") ||
      !Check(component::PutProperty(control.get(), "AgentID", Variant::Text(Utf16(argv[2]))), "AgentID") ||
      !Check(component::PutProperty(control.get(), "AgentPassword", Variant::Text(Utf16(argv[3]))),
             "AgentPassword") ||
      !Check(component::PutProperty(control.get(), "MSIID", Variant::I2(static_cast<std::int16_t>(std::atoi(argv[4])))),
             "MSIID") ||
      !Check(component::CallMethod(control.get(), "Login", {}, &result), "Login"))
    return 1;

  // The control's events arrive while its window's messages are pumped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!logged_in && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{control->WindowFd(), POLLIN, 0};
    if (poll(&fd, 1, 100) > 0) control->PumpMessages();
  }
  if (!logged_in) {
    std::fprintf(stderr, "embed_host: no onLoginOk within 10 s (Login answered %d)\n", result.i4_value());
    return 1;
  }
  Variant name;
  if (!Check(component::CallMethod(control.get(), "GetAgentName", {}, &name), "GetAgentName")) return 1;
  std::string utf8;
  for (char16_t c : name.text_value()) {  // enough for the Hangul of a name
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::printf("logged in: %s\n", utf8.c_str());
  component::CallMethod(control.get(), "Logout", {}, &result);
  control->Unadvise(cookie);
  control.reset();
  component::FreeUnusedModules();
  return 0;
}
