// The web board with a certificate: HTTPS and WSS on loopback to a client that verifies the
// certificate (made here, self-signed, for 127.0.0.1), nothing served in clear on that port, and
// a certificate or key that cannot be used keeping the board off with the file named.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "web/board_http.h"
#include "web/board_wire.h"
#include "web/tests/run_until.h"

namespace vantrik {
namespace {

const char kToken[] = "tls-token-0123456789";

void App() {
  static int argc = 1;
  static char arg0[] = "board_tls_test";
  static char* argv[] = {arg0, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  (void)app;
  signal(SIGPIPE, SIG_IGN);
}

bool WritePem(const std::string& path, const std::function<int(FILE*)>& write) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = write(f) == 1;
  std::fclose(f);
  return ok;
}

// A self-signed certificate for 127.0.0.1 (P-256) and its key, as PEM files.
bool MakeCertificate(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) return false;
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  X509_add_ext(cert, san, -1);
  X509_EXTENSION_free(san);
  X509_sign(cert, key, EVP_sha256());
  const bool ok = WritePem(certPath, [cert](FILE* f) { return PEM_write_X509(f, cert); }) &&
                  WritePem(keyPath, [key](FILE* f) {
                    return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
                  });
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// A TLS client that trusts only `caFile` and checks that the certificate is for 127.0.0.1.
// Sends `request`, reads until `until` appears or the server closes; "" when the handshake or
// the check fails.
std::string AskTls(int port, const std::string& caFile, const std::string& request, const std::string& until) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
  X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(ctx), "127.0.0.1");
  std::string got;
  const int fd = Connect(port);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  if (fd >= 0 && SSL_connect(ssl) == 1 && SSL_get_verify_result(ssl) == X509_V_OK) {
    SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    char buf[16384];
    for (;;) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      if (!until.empty() && got.find(until) != std::string::npos) break;
    }
  }
  SSL_free(ssl);
  if (fd >= 0) close(fd);
  SSL_CTX_free(ctx);
  return got;
}

class BoardTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
    cert_ = dir_.filePath(QStringLiteral("board.crt")).toStdString();
    key_ = dir_.filePath(QStringLiteral("board.key")).toStdString();
    ASSERT_TRUE(MakeCertificate(cert_, key_));
  }
  int Start(const std::string& cert, const std::string& key, std::string* error,
            const std::function<void(BoardServerOptions*)>& tune = {}) {
    BoardServerOptions o;
    o.token = kToken;
    o.certFile = cert;
    o.keyFile = key;
    o.fullState = [] { return QByteArray(R"({"type":"full","seq":3})"); };
    if (tune) tune(&o);
    server_ = std::make_unique<BoardServerImpl>(o);
    return server_->Start(error);
  }
  // Runs `ask` on a thread of its own while this thread's event loop serves the state.
  std::string OffThread(const std::function<std::string()>& ask) {
    std::string got;
    std::atomic<bool> done{false};
    std::thread t([&] {
      got = ask();
      done = true;
    });
    RunUntil([&] { return done.load(); }, 15000);
    t.join();
    return got;
  }

  QTemporaryDir dir_;
  std::string cert_, key_;
  std::unique_ptr<BoardServerImpl> server_;
};

TEST_F(BoardTlsTest, HttpsAndWssToAClientThatVerifiesTheCertificate) {
  std::string error;
  ASSERT_EQ(Start(cert_, key_, &error), kBoardStarted) << error;
  const int port = server_->Port();
  const std::string state = OffThread([&] {
    return AskTls(port, cert_, std::string("GET /state?token=") + kToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "");
  });
  EXPECT_EQ(state.substr(0, state.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(state.find("\r\n\r\n{\"type\":\"full\",\"seq\":3}"), std::string::npos);

  const std::string upgrade = std::string("GET /ws?token=") + kToken +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  const std::string viewer = OffThread([&] { return AskTls(port, cert_, upgrade, "\"seq\":3}"); });
  EXPECT_EQ(viewer.substr(0, viewer.find("\r\n")), "HTTP/1.1 101 Switching Protocols");
  EXPECT_NE(viewer.find(FrameHeader(kWsText, true, 23) + R"({"type":"full","seq":3})"), std::string::npos)
      << "the full state as a WebSocket frame inside TLS";

  // The same port in clear: no HTTP answer, nothing of the state.
  const std::string clear = OffThread([&] {
    const int fd = Connect(port);
    const std::string request = std::string("GET /state?token=") + kToken + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return got;
  });
  EXPECT_EQ(clear.find("HTTP/1.1"), std::string::npos);
  EXPECT_EQ(clear.find("full"), std::string::npos);
}

// TLS 1.2 offers forward secrecy with AEAD only (TLS 1.3's suites all are): a client that
// offers nothing but CBC suites gets no handshake. The client is at security level 0, so the
// refusal is the board's.
TEST_F(BoardTlsTest, Tls12OffersAeadSuitesOnly) {
  std::string error;
  ASSERT_EQ(Start(cert_, key_, &error), kBoardStarted) << error;
  const int port = server_->Port();
  const struct {
    const char* ciphers;
    bool agreed;
  } cases[] = {
      {"ECDHE-ECDSA-AES128-GCM-SHA256", true},
      {"ECDHE-ECDSA-AES256-GCM-SHA384", true},
      {"ECDHE-ECDSA-CHACHA20-POLY1305", true},
      {"ECDHE-ECDSA-AES128-SHA", false},
      {"ECDHE-ECDSA-AES256-SHA", false},
      {"ECDHE-ECDSA-AES128-SHA256", false},
      {"ECDHE-ECDSA-AES256-SHA384", false},
  };
  for (const auto& c : cases) {
    const std::string got = OffThread([&]() -> std::string {
      SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
      SSL_CTX_set_security_level(ctx, 0);
      SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
      std::string cipher = "?";
      if (SSL_CTX_set_cipher_list(ctx, c.ciphers) == 1) {
        const int fd = Connect(port);
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        cipher = SSL_connect(ssl) == 1 ? SSL_get_cipher_name(ssl) : "";
        SSL_free(ssl);
        if (fd >= 0) close(fd);
      }
      ERR_clear_error();
      SSL_CTX_free(ctx);
      return cipher;
    });
    EXPECT_EQ(got, c.agreed ? std::string(c.ciphers) : std::string()) << c.ciphers;
  }
}

// A connection flood takes the place of connections that have sent nothing, not of a client
// whose handshake is under way: here its ClientHello is in, and 30 connections that send
// nothing come before it finishes, against a cap of 12.
TEST_F(BoardTlsTest, AHandshakeUnderWayOutlastsConnectionsThatSendNothing) {
  std::string error;
  ASSERT_EQ(Start(cert_, key_, &error, [](BoardServerOptions* o) {
              o->maxConnections = 12;
              o->maxPerAddress = 100;
            }),
            kBoardStarted)
      << error;
  const int port = server_->Port();
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctxOwner(SSL_CTX_new(TLS_client_method()),
                                                              SSL_CTX_free);
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  std::unique_ptr<SSL, decltype(&SSL_free)> sslOwner(SSL_new(ctxOwner.get()), SSL_free);
  SSL* ssl = sslOwner.get();
  // The ClientHello goes out on the socket, but the client reads from an empty memory BIO
  // until the flood is in: a server that answers at once must not let the handshake finish
  // in this first call.
  SSL_set_wfd(ssl, fd);
  SSL_set0_rbio(ssl, BIO_new(BIO_s_mem()));
  ASSERT_EQ(SSL_get_error(ssl, SSL_connect(ssl)), SSL_ERROR_WANT_READ) << "the ClientHello is sent";
  RunUntil([] { return false; }, 200);
  std::vector<int> bare;
  for (int i = 0; i < 30; ++i) bare.push_back(Connect(port));
  RunUntil([] { return false; }, 300);
  SSL_set_rfd(ssl, fd);
  const std::string got = OffThread([&] {
    std::string answer;
    if (SSL_connect(ssl) != 1) return answer;
    const std::string request = std::string("GET /state?token=") + kToken +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    char buf[4096];
    int n;
    while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    return answer;
  });
  EXPECT_EQ(got.substr(0, got.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_NE(got.find("{\"type\":\"full\",\"seq\":3}"), std::string::npos);
  sslOwner.reset();
  close(fd);
  for (const int b : bare) {
    if (b >= 0) close(b);
  }
}

TEST_F(BoardTlsTest, ACertificateOrKeyThatCannotBeUsedKeepsTheBoardOff) {
  const std::string garbage = dir_.filePath(QStringLiteral("garbage.pem")).toStdString();
  WritePem(garbage, [](FILE* f) { return std::fputs("-----BEGIN CERTIFICATE-----\nnot one\n", f) >= 0 ? 1 : 0; });
  const std::string otherCert = dir_.filePath(QStringLiteral("other.crt")).toStdString();
  const std::string otherKey = dir_.filePath(QStringLiteral("other.key")).toStdString();
  ASSERT_TRUE(MakeCertificate(otherCert, otherKey));
  const struct {
    const char* what;
    std::string cert, key, named;
  } cases[] = {
      {"no such certificate", "/nonexistent/board.crt", key_, "CERT=/nonexistent/board.crt"},
      {"not a certificate", garbage, key_, "CERT=" + garbage},
      {"no such key", cert_, "/nonexistent/board.key", "KEY=/nonexistent/board.key"},
      {"another certificate's key", cert_, otherKey, "KEY=" + otherKey},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Start(c.cert, c.key, &error), kBoardTlsFailed) << c.what;
    EXPECT_EQ(error.rfind(c.named, 0), 0u) << c.what << ": " << error;
    EXPECT_EQ(server_->Port(), 0) << c.what << ": nothing listens";
  }
}

}  // namespace
}  // namespace vantrik
