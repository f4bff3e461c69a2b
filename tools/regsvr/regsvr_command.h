// regsvr [/u] [/s] MODULE: registers a component module (its DllRegisterServer) or, with /u,
// unregisters it (DllUnregisterServer), and says what happened: on success one line on
// standard output, on failure the reason or the result code in hexadecimal on standard error.
// /s keeps it silent; the exit code alone tells: 0 done, 1 failed.
#pragma once

#include <ostream>

int RunRegsvr(int argc, char** argv, std::ostream& out, std::ostream& err);
