// The web board's network thread: how bytes move through one connection, in clear or through
// OpenSSL, and how a connection that is done is shut and drained.
#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include "web/board_net_conn.h"

namespace vantrik {

using namespace board_net;  // NOLINT: the limits of board_net_conn.h

namespace {

std::string TlsError() {
  char text[256] = "";
  const unsigned long e = ERR_get_error();
  if (e != 0) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  return text;
}

constexpr char kTls12Ciphers[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// A key under a pass phrase would make OpenSSL ask for it on the terminal; it is refused.
int NoPassPhrase(char*, int, int, void*) { return 0; }

}  // namespace

bool BoardNet::LoadTls(std::string* error) {
  ERR_clear_error();
  tls_ = SSL_CTX_new(TLS_server_method());
  if (tls_ == nullptr) {
    *error = "TLS: " + TlsError();
    return false;
  }
  SSL_CTX_set_min_proto_version(tls_, TLS1_2_VERSION);
  SSL_CTX_set_options(tls_, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  // TLS 1.2 with forward secrecy and AEAD only: CBC suites leave a padding oracle's timing
  // (Lucky Thirteen) to anyone who can watch the wire. TLS 1.3's suites are all AEAD.
  if (SSL_CTX_set_cipher_list(tls_, kTls12Ciphers) != 1) {
    *error = "TLS: " + TlsError();
    return false;
  }
  SSL_CTX_set_mode(tls_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  SSL_CTX_set_default_passwd_cb(tls_, NoPassPhrase);
  if (SSL_CTX_use_certificate_chain_file(tls_, options_.certFile.c_str()) != 1) {
    *error = "CERT=" + options_.certFile + ": 인증서를 읽을 수 없습니다 (" + TlsError() + ")";
    return false;
  }
  if (SSL_CTX_use_PrivateKey_file(tls_, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = "KEY=" + options_.keyFile + ": 키를 읽을 수 없습니다 (" + TlsError() + ")";
    return false;
  }
  if (SSL_CTX_check_private_key(tls_) != 1) {
    *error = "KEY=" + options_.keyFile + ": 인증서와 맞지 않는 키입니다";
    ERR_clear_error();
    return false;
  }
  return true;
}

long BoardNet::TlsWait(Conn* c, int result) {
  switch (SSL_get_error(c->ssl, result)) {
    case SSL_ERROR_WANT_READ:
      c->tlsWantsWrite = false;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      c->tlsWantsWrite = true;
      return -1;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    case SSL_ERROR_SYSCALL:
      ERR_clear_error();
      return errno == 0 ? 0 : -2;
    default:
      ERR_clear_error();
      return -2;
  }
}

// Bytes from the peer: > 0 how many, 0 the peer shut its side, -1 none now, -2 broken.
long BoardNet::Receive(Conn* c, char* buf, std::size_t size) {
  if (c->ssl == nullptr || c->state == Conn::kLinger) {
    const ssize_t n = recv(c->fd, buf, size, 0);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
    return -2;
  }
  ERR_clear_error();
  errno = 0;
  if (c->handshaking) {
    // A handshake whose client is still sending is under way, not stalled (see Evict).
    BIO* rbio = SSL_get_rbio(c->ssl);
    const uint64_t before = BIO_number_read(rbio);
    const int r = SSL_do_handshake(c->ssl);
    if (BIO_number_read(rbio) != before) c->heardAt = NowMs();
    if (r != 1) return TlsWait(c, r);
    c->handshaking = false;
    c->tlsWantsWrite = false;
  }
  const int n = SSL_read(c->ssl, buf, static_cast<int>(size));
  if (n > 0) {
    c->tlsWantsWrite = false;
    return n;
  }
  return TlsWait(c, n);
}

void BoardNet::ReadFrom(Conn* c) {
  char buf[16384];
  // What OpenSSL has already decrypted raises no event of its own: it is read out as well.
  for (int round = 0; !c->closed && (round < kReadRounds || (c->ssl != nullptr && SSL_pending(c->ssl) > 0)); ++round) {
    if (!Reading(c)) {
      Watch(c);
      return;
    }
    const long n = Receive(c, buf, sizeof buf);
    if (n > 0) {
      c->heardAt = NowMs();
      if (c->state == Conn::kLinger) {
        c->lingerBytes += n;
        if (c->lingerBytes > kLingerBytes) Close(c);
        continue;
      }
      c->in.append(buf, static_cast<std::size_t>(n));
      Process(c);
      if (!c->closed) Watch(c);
      continue;
    }
    if (n == -1) {
      Watch(c);
      return;
    }
    if (n == -2) {
      Close(c, c->state == Conn::kViewer ? "오류" : "");
      return;
    }
    // The peer shut its side: a viewer is gone; an HTTP client still gets what it asked for.
    c->peerDone = true;
    if (c->state == Conn::kViewer || c->state == Conn::kLinger || c->out.empty()) {
      Close(c);
    } else {
      c->closeAfter = true;
      Watch(c);
    }
    return;
  }
}

bool BoardNet::Fits(Conn* c, qint64 bytes) {
  if (c->closed) return false;
  // Every byte counts against the limit, whatever it is: an answer, a change, a pong. What
  // comes to an empty queue goes whatever its size (the full state may be near the limit).
  if (c->unsent > 0 && c->unsent + bytes > options_.maxUnsentBytes) {
    Close(c, std::string(kNotReading) + ", 보내지 못한 " + std::to_string(c->unsent) + "바이트");
    return false;
  }
  return true;
}

bool BoardNet::Queue(Conn* c, const QByteArray& bytes) {
  if (!Fits(c, bytes.size())) return false;
  Push(c, bytes);
  return true;
}

void BoardNet::Push(Conn* c, const QByteArray& bytes) {
  if (c->out.empty()) c->progress = NowMs();
  c->out.push_back(bytes);
  c->unsent += bytes.size();
  c->queuedTotal += bytes.size();
}

void BoardNet::Flush(Conn* c) {
  while (!c->closed && !c->out.empty() && !c->handshaking) {
    long w = 0;
    if (c->ssl != nullptr) {
      // One record per piece; OpenSSL may take a part of it.
      const QByteArray& piece = c->out.front();
      ERR_clear_error();
      errno = 0;
      const int n = SSL_write(c->ssl, piece.constData() + c->outOffset, static_cast<int>(piece.size() - c->outOffset));
      if (n > 0) {
        c->tlsWantsWrite = false;
        w = n;
      } else {
        const long r = TlsWait(c, n);
        if (r == -1) break;
        Close(c, c->state == Conn::kViewer ? "오류" : "");
        return;
      }
    } else {
      iovec iov[16];
      int n = 0;
      for (std::size_t i = 0; i < c->out.size() && n < 16; ++i, ++n) {
        const qsizetype skip = i == 0 ? c->outOffset : 0;
        iov[n].iov_base = const_cast<char*>(c->out[i].constData() + skip);
        iov[n].iov_len = static_cast<std::size_t>(c->out[i].size() - skip);
      }
      msghdr m{};
      m.msg_iov = iov;
      m.msg_iovlen = static_cast<std::size_t>(n);
      const ssize_t sent = sendmsg(c->fd, &m, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        Close(c, c->state == Conn::kViewer ? "오류" : "");
        return;
      }
      w = sent;
    }
    c->progress = NowMs();
    c->unsent -= w;
    c->sentTotal += w;
    bytesSent_ += static_cast<unsigned long long>(w);
    qsizetype left = w;
    while (left > 0) {
      const qsizetype rest = c->out.front().size() - c->outOffset;
      if (left < rest) {
        c->outOffset += left;
        break;
      }
      left -= rest;
      c->out.pop_front();
      c->outOffset = 0;
    }
  }
  if (c->closed) return;
  if (c->out.empty() && c->closeAfter && c->state != Conn::kLinger) {
    if (c->state == Conn::kViewer) {
      --viewers_;
      if (hooks_.viewers) hooks_.viewers(viewers_);
    }
    if (c->peerDone) {
      Close(c);
      return;
    }
    if (c->ssl != nullptr && !c->handshaking) {
      ERR_clear_error();
      SSL_shutdown(c->ssl);  // close_notify; its answer is not waited for
      ERR_clear_error();
    }
    shutdown(c->fd, SHUT_WR);
    c->state = Conn::kLinger;
    c->lingerUntil = NowMs() + kLingerMs;
  }
  // The client read its answer: the requests it sent meanwhile are worked through now.
  if (c->out.empty() && c->state == Conn::kHead && !c->closeAfter &&
      (!c->in.empty() || (c->ssl != nullptr && SSL_pending(c->ssl) > 0))) {
    MarkReady(c);
  }
  Watch(c);
}

}  // namespace vantrik
