// Fuzzes the sign-in's reading of outside input: `vantrik --sign-in`'s arguments, the password
// line from standard input, the field checks, and the hand-over they write to the registry.
//
// The input is the arguments separated by NUL bytes, the last piece being standard input.
// Beyond surviving: accepted fields are within their limits and free of control characters,
// the server is an address; every field survives the three-fold base64 unchanged; and what
// the sign-in writes into a scratch registry the console's start-up reads back unchanged
// (read -> write -> read).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/base64.h"
#include "settings/login_handover.h"
#include "settings/sign_in_request.h"

namespace {

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "sign_in_fuzz: broken: %s\n", what);
    std::abort();
  }
}

bool NoControl(const std::string& text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string scratch_registry;

void RemoveScratchRegistry() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_registry, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A scratch registry in memory where there is one: every accepted input writes it.
  struct stat st;
  std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/sign-in-fuzz-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  scratch_registry = buf.data();
  std::atexit(RemoveScratchRegistry);
  setenv("VANTRIK_REGISTRY_DIR", buf.data(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = bytes.find('\0', start);
    if (nul == std::string_view::npos) {
      pieces.emplace_back(bytes.substr(start));
      break;
    }
    pieces.emplace_back(bytes.substr(start, nul - start));
    start = nul + 1;
  }
  const std::string input = pieces.back();
  pieces.pop_back();

  vantrik::SignInCommand command;
  std::string error;
  const int parsed = vantrik::ParseSignInCommand(pieces, &command, &error);
  Check(parsed == vantrik::kSignInDone || !error.empty(), "a refusal says why");

  // The field checks and the three-fold base64 on every input, scripted or not.
  std::string password;
  const int read = vantrik::ParsePasswordInput(input.substr(0, vantrik::kMaxPasswordInput), &password, &error);
  Check(read == vantrik::kSignInDone || input.size() >= vantrik::kMaxPasswordInput, "short input refused");
  Check(password.find('\n') == std::string::npos, "the password is one line");
  Check(vantrik::Decode3(vantrik::Encode3(input)) == input, "Decode3(Encode3(x)) == x");

  if (parsed != vantrik::kSignInDone || command.mode != vantrik::SignInMode::kScripted ||
      read != vantrik::kSignInDone) {
    return 0;
  }
  const vantrik::LoginHandover typed{command.server, command.companyId, command.loginId, password};
  vantrik::LoginHandover handover;
  vantrik::SignInProblem problem;
  if (vantrik::CheckSignInFields(typed, &handover, &problem) != vantrik::kSignInDone) {
    Check(!vantrik::SignInProblemText(problem).empty(), "a refused field is named");
    return 0;
  }
  Check(vantrik::IsServerAddress(handover.server), "the server is an address");
  for (const std::string* field : {&handover.companyId, &handover.loginId, &handover.password}) {
    Check(!field->empty() && field->size() <= vantrik::kMaxFieldBytes, "a field within its limit");
    Check(NoControl(*field), "no control characters");
  }
  Check(vantrik::WriteLoginHandover(handover) == 0, "the scratch registry takes the hand-over");
  const vantrik::LoginHandover back = vantrik::ReadLoginHandover();
  Check(back.server == handover.server && back.companyId == handover.companyId &&
            back.loginId == handover.loginId && back.password == handover.password,
        "the start-up reads back what the sign-in wrote");
  return 0;
}
