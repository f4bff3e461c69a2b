// The web board's network thread (board_net.h): one connection as that thread holds it, and
// the limits its three files share. Private to board_net*.cc.
#pragma once

#include <openssl/ssl.h>

#include <QByteArray>
#include <deque>
#include <string>

#include "web/board_net.h"

namespace vantrik {
namespace board_net {

constexpr std::size_t kFrameMax = 4096;      // a viewer only listens: its frames are small
constexpr long long kLingerMs = 2000;        // reading what follows a refusal, so it arrives
constexpr long long kLingerBytes = 64 << 10;  // and no more than this of it
constexpr long long kStallMs = 30000;        // a queue that does not move for this is dropped
constexpr long long kSweepMs = 250;
constexpr long long kTrimFrom = 1 << 20;  // closed connections' bytes before memory goes back
constexpr long long kTlsHeld = 32 << 10;   // about what OpenSSL holds for one connection
constexpr long long kAcceptPauseMs = 200;  // after the process ran out of descriptors
constexpr int kReadRounds = 8;             // reads per connection and event, for fairness
// How the reason of a drop for not reading begins (the figures count those drops).
inline constexpr const char* kNotReading = "읽지 않음";
// One connection's work in one turn of the loop: requests answered, a viewer's frames read.
// What is left waits for the next turn, after every other connection had its own.
constexpr int kAnswersPerTurn = 8;
constexpr int kFramesPerTurn = 16;
// Pongs that may wait unsent for one viewer: a viewer that pings faster than it reads is not
// reading, and is dropped as such.
constexpr std::size_t kPongsWaiting = 8;

// Below this a message goes plain even to a viewer that agreed to compression: a short change
// hardly shrinks, and would cost a compressor's start each time.
constexpr qsizetype kDeflateFrom = 256;

// A message as one frame for a viewer that agreed to compression, or not: compressed only
// from kDeflateFrom bytes and when that makes it smaller.
QByteArray TextFrame(const QByteArray& message, bool deflate);

}  // namespace board_net

struct BoardNet::Conn {
  enum State {
    kHead,        // waiting for a request head (new, or kept alive after an answer)
    kStateWait,   // a /state request waits for the full state
    kViewerWait,  // upgraded; waits for the full state to become a viewer
    kViewer,      // a WebSocket viewer
    kLinger,      // answered and shut for writing; what still comes is read and dropped
  };
  int fd = -1;
  std::string peer;
  State state = kHead;
  int answered = 0;          // requests answered; a kept-alive connection has proved itself
  long long heardAt = 0;     // when bytes last came (a head, a TLS handshake); 0: none yet
  bool ready = false;        // in the loop's list of connections with work left over
  unsigned long long turn = 0;  // the loop's turn that `work` counts for
  int work = 0;                 // answers made, or frames read, in that turn
  bool closed = false;
  bool closeAfter = false;  // shut once the queue is sent
  bool keepAlive = true;    // of the /state request waiting
  bool headOnly = false;    // the request being answered is a HEAD: no body goes
  bool peerDone = false;    // the peer shut its side
  unsigned watched = 0;     // the epoll events asked for
  std::string in;
  std::deque<QByteArray> out;  // shared buffers: a change is one buffer for every viewer
  qsizetype outOffset = 0;
  qint64 unsent = 0;
  long long queuedTotal = 0;     // bytes queued since the connection began
  long long sentTotal = 0;       // of them, handed to the kernel
  std::deque<long long> pongs;   // where each pong not yet sent ends, in queuedTotal's count
  long long since = 0;     // when the head began to be waited for
  long long progress = 0;  // when the queue last moved or was empty
  long long lingerUntil = 0;
  long long lingerBytes = 0;
  long long messageBytes = 0;  // of the viewer's fragmented message so far
  bool inMessage = false;
  bool messageText = false;       // the message is text: UTF-8, checked when it is whole
  bool messageCompressed = false;
  std::string message;            // a text message's payload so far, kFrameMax at most
  bool deflate = false;        // agreed to permessage-deflate at the handshake
  bool lean = false;           // takes the changes; otherwise full states (fullEveryMs)
  bool fullDue = false;        // waits for the next full state read
  long long lastFullMs = 0;
  SSL* ssl = nullptr;          // owned; null without TLS
  bool handshaking = false;
  bool tlsWantsWrite = false;  // OpenSSL must write before it can go on
};

}  // namespace vantrik
