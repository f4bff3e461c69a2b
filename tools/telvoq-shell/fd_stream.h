// An output stream on a file descriptor of the shell's own. The shell keeps the descriptor of
// its standard output for its lines and points descriptor 1 at standard error, so that log
// lines which the libraries of a control write to the console cannot mix with results and
// events that a program reads from the shell.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <ostream>
#include <streambuf>

namespace shell {

class FdOutBuf final : public std::streambuf {
 public:
  explicit FdOutBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  ~FdOutBuf() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  // Writes everything buffered; a short write goes on with the rest.
  int sync() override {
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t n = write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        setp(buf_, buf_ + sizeof buf_);
        return -1;
      }
      p += n;
    }
    setp(buf_, buf_ + sizeof buf_);
    return 0;
  }

 private:
  int fd_;
  char buf_[4096];
};

}  // namespace shell
