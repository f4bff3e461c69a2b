// `vantrik --sign-in --server HOST --company ID --user ID --password-stdin` (and the same of
// vantrikd): the login hand-over written from a script or an installation, without a window or
// a display. The
// password comes from standard input only (with echo off on a terminal) and is never printed.
#pragma once

#include <cstdio>

#include "settings/sign_in_request.h"

namespace vantrik {

// Reads the password from `input_fd`, checks every field, writes the hand-over and reports on
// `out` / `err`, its lines beginning with `program` ("vantrik: ..."). Returns the exit code: kSignInDone, kSignInRefused (nothing written) or
// kSignInNotWritten.
int RunScriptedSignIn(const SignInCommand& command, int input_fd, std::FILE* out, std::FILE* err,
                      const char* program = "vantrik");

}  // namespace vantrik
