// logview: watches a program's log live. Connects to its log server (port 39300 unless told
// otherwise), prints every line as it arrives, and reconnects whenever the server goes away.
// With --file it prints log files instead, and ends.
//
//   logview [--raw | --utf8] [HOST [PORT]]
//   logview [--raw | --utf8] --file FILE...
//
// The programs write their logs in CP949. Live lines are printed byte for byte (--raw) when
// the output is a file or pipe, and converted to UTF-8 (--utf8) when it is a terminal, unless
// told otherwise. Files are converted unless --raw is given or the locale itself is CP949 (or
// EUC-KR), so that `logview --file X | grep 로그인` finds what a UTF-8 terminal types.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_stream.h"

namespace {

const char kUsage[] =
    "usage: logview [--raw | --utf8] [HOST [PORT]]\n"
    "       logview [--raw | --utf8] --file FILE...\n"
    "  Prints the lines a log server sends (default 127.0.0.1 port 39300) and reconnects\n"
    "  every second when the server goes away. Ctrl-C ends it.\n"
    "  --file prints log files (CP949) in UTF-8, or as they are with --raw, and ends.\n";

struct Options {
  std::string host = "127.0.0.1";
  std::string port = "39300";
  int to_utf8 = -1;  // -1: not told; then by the output (live) or the locale (files)
  std::vector<std::string> files;
};

// Whether the terminal's own encoding is the logs' (then files are printed as they are).
bool LocaleIsCp949() {
  setlocale(LC_CTYPE, "");
  const std::string codeset = nl_langinfo(CODESET);
  return codeset == "CP949" || codeset == "EUC-KR" || codeset == "UHC";
}

bool ParseArguments(int argc, char** argv, Options* options) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--raw" || arg == "-r") {
      options->to_utf8 = 0;
    } else if (arg == "--utf8" || arg == "-u") {
      options->to_utf8 = 1;
    } else if (arg == "--file" || arg == "-f") {
      for (++i; i < argc; ++i) options->files.push_back(argv[i]);
      if (options->files.empty()) {
        fprintf(stderr, "logview: --file needs at least one file\n%s", kUsage);
        return false;
      }
      if (positional > 0) {
        fprintf(stderr, "logview: --file takes no host or port\n%s", kUsage);
        return false;
      }
    } else if (arg == "--help" || arg == "-h") {
      fputs(kUsage, stdout);
      exit(0);
    } else if (!arg.empty() && arg[0] == '-') {
      fprintf(stderr, "logview: unknown option %s\n%s", arg.c_str(), kUsage);
      return false;
    } else if (positional == 0) {
      options->host = arg, ++positional;
    } else if (positional == 1) {
      char* end = nullptr;
      long port = strtol(arg.c_str(), &end, 10);
      if (*end != '\0' || port < 1 || port > 65535) {
        fprintf(stderr, "logview: %s is not a port number (1-65535)\n", arg.c_str());
        return false;
      }
      options->port = arg, ++positional;
    } else {
      fprintf(stderr, "logview: too many arguments\n%s", kUsage);
      return false;
    }
  }
  return true;
}

// Returns a connected socket, or -1 with `error` saying why.
int Connect(const Options& options, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(options.host.c_str(), options.port.c_str(), &hints, &found);
  if (rc != 0) {
    *error = gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      *error = strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

bool WriteOut(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Prints one log file through `stream`; false (with a line on stderr) when it cannot be read.
bool PrintFile(const std::string& path, bool to_utf8, bool* output_ok) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fprintf(stderr, "logview: cannot read %s (%s)\n", path.c_str(), strerror(errno));
    return false;
  }
  LogStream stream(to_utf8);
  char buffer[65536];
  bool read_ok = true;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fprintf(stderr, "logview: cannot read %s (%s)\n", path.c_str(), strerror(errno));
      read_ok = false;
    }
    if (n <= 0) break;
    if (!WriteOut(stream.Feed(std::string_view(buffer, static_cast<size_t>(n))))) {
      *output_ok = false;
      break;
    }
  }
  close(fd);
  if (*output_ok && !WriteOut(stream.Flush())) *output_ok = false;
  return read_ok;
}

// Prints every file in turn: 0 when all were printed, 1 when one could not be read.
int PrintFiles(const Options& options) {
  const bool to_utf8 = options.to_utf8 >= 0 ? options.to_utf8 == 1 : !LocaleIsCp949();
  int status = 0;
  bool output_ok = true;
  for (const std::string& path : options.files) {
    if (!PrintFile(path, to_utf8, &output_ok)) status = 1;
    if (!output_ok) return 1;
  }
  return status;
}

// Copies the server's bytes to standard output until it closes; false when output is gone.
bool Relay(int fd, bool to_utf8) {
  LogStream stream(to_utf8);
  char buffer[8192];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!WriteOut(stream.Feed(std::string_view(buffer, static_cast<size_t>(n))))) return false;
  }
  return WriteOut(stream.Flush());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArguments(argc, argv, &options)) return 2;
  signal(SIGPIPE, SIG_IGN);
  if (!options.files.empty()) return PrintFiles(options);
  const bool to_utf8 = options.to_utf8 >= 0 ? options.to_utf8 == 1 : isatty(STDOUT_FILENO) != 0;
  const std::string where = options.host + ":" + options.port;
  bool reported_outage = false;
  for (;;) {
    std::string error;
    int fd = Connect(options, &error);
    if (fd < 0) {
      if (!reported_outage)
        fprintf(stderr, "logview: cannot connect to %s (%s); retrying every second\n",
                where.c_str(), error.c_str());
      reported_outage = true;
      sleep(1);
      continue;
    }
    fprintf(stderr, "logview: connected to %s\n", where.c_str());
    reported_outage = false;
    bool output_ok = Relay(fd, to_utf8);
    close(fd);
    if (!output_ok) return 1;
    fprintf(stderr, "logview: %s closed the connection; reconnecting\n", where.c_str());
    sleep(1);
  }
}
