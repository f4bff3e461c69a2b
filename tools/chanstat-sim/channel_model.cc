#include "channel_model.h"

#include <cstdio>

#include "codepage.h"

namespace chanstat {

namespace {

// splitmix64: small, fast and the same on every platform and library version.
std::uint64_t Next(std::uint64_t* s) {
  std::uint64_t z = (*s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int Below(std::uint64_t* s, int n) { return static_cast<int>(Next(s) % static_cast<std::uint64_t>(n)); }

// The texts are written here in UTF-8 and sent as CP949. None holds "~", a quote or a line
// break, which would split or join items on the console's side. Each state's texts contain the
// word the console colours that state by ("대기중", "상담원", "고객", "Makecall") and none
// of the others.
struct Texts {
  std::vector<std::string> idle, ready, block, busy;
};

std::string Cp949(const char* utf8) {
  std::string out;
  platform::Utf8ToCp949(utf8, &out);
  return out;
}

const Texts& TextsFor(ChannelKind kind) {
  static const Texts cti = {
      {Cp949("대기중")},
      {Cp949("상담원 통화중"), Cp949("상담원 연결중"), Cp949("상담원 보류중"), Cp949("상담원 호전환")},
      {Cp949("고객 대기 (큐)"), Cp949("고객 링 울림"), Cp949("고객 안내멘트")},
      {Cp949("Makecall 발신중"), Cp949("Makecall 통화중")},
  };
  static const Texts ivr = {
      {Cp949("대기중")},
      {Cp949("상담원 연결요청"), Cp949("상담원 연결중")},
      {Cp949("고객 메뉴선택"), Cp949("고객 ARS 안내"), Cp949("고객 번호입력")},
      {Cp949("Makecall 콜백발신"), Cp949("Makecall 해피콜")},
  };
  return kind == ChannelKind::kCti ? cti : ivr;
}

std::string Format(const char* fmt, int a, int b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

ChannelModel::ChannelModel(ChannelKind kind, int count, std::uint64_t seed, std::int64_t start,
                           int meanHoldSec)
    : kind_(kind), meanHoldSec_(meanHoldSec > 0 ? meanHoldSec : 1), now_(start) {
  if (count < 0) count = 0;
  channels_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Channel& ch = channels_[static_cast<size_t>(i)];
    ch.number = i + 1;
    ch.rng = seed * 0x100000001B3ULL + static_cast<std::uint64_t>(i + 1) * 0x9E3779B97F4A7C15ULL +
             (kind == ChannelKind::kIvr ? 0x5bd1e995ULL : 0);
    // A working day already under way: about half the channels are doing something, and each
    // has been in its state for a while.
    int roll = Below(&ch.rng, 100);
    int state = roll < 50 ? kIdle : roll < 70 ? kReady : roll < 88 ? kBlock : kBusy;
    Enter(&ch, state, start - Below(&ch.rng, meanHoldSec_ * 3));
  }
}

void ChannelModel::Enter(Channel* ch, int state, std::int64_t at) {
  const Texts& texts = TextsFor(kind_);
  const std::vector<std::string>* list = &texts.idle;
  switch (state) {
    case kReady: list = &texts.ready; break;
    case kBlock: list = &texts.block; break;
    case kBusy: list = &texts.busy; break;
    default: break;
  }
  ch->state = state;
  ch->since = at;
  ch->stateText = (*list)[static_cast<size_t>(Below(&ch->rng, static_cast<int>(list->size())))];
  switch (state) {
    case kReady:
      ch->infoText = Format("%d / %04d", 1000 + Below(&ch->rng, 60), 3100 + Below(&ch->rng, 60));
      break;
    case kBlock:
      ch->infoText = Format("010-%04d-%04d", 2000 + Below(&ch->rng, 8000), Below(&ch->rng, 10000));
      break;
    case kBusy:
      ch->infoText = Format("02-%03d-%04d", 200 + Below(&ch->rng, 800), Below(&ch->rng, 10000));
      break;
    default:
      ch->infoText.assign(1, '-');  // (assigning "-" trips a false -Wrestrict in GCC 12)
      break;
  }
  // Idle gaps are shorter than calls; a hold is between a fifth of and twice the mean.
  int mean = state == kIdle ? meanHoldSec_ / 2 + 1 : meanHoldSec_;
  ch->nextChange = at + mean / 5 + 1 + Below(&ch->rng, mean * 2);
}

void ChannelModel::AdvanceTo(std::int64_t now) {
  if (now <= now_) return;
  now_ = now;
  for (Channel& ch : channels_) {
    while (ch.nextChange <= now) {
      int roll = Below(&ch.rng, 100);
      int next = kIdle;
      switch (ch.state) {
        case kIdle: next = roll < 55 ? kBlock : roll < 75 ? kBusy : roll < 85 ? kReady : kIdle; break;
        case kBlock: next = roll < 65 ? kReady : kIdle; break;       // answered or abandoned
        case kReady: next = roll < 15 ? kBlock : kIdle; break;       // transfer back or hang-up
        case kBusy: next = roll < 40 ? kReady : kIdle; break;        // answered outbound call
        default: break;
      }
      Enter(&ch, next, ch.nextChange);
    }
  }
}

std::string ChannelModel::Body(std::int64_t now) const {
  std::string body;
  body.reserve(channels_.size() * 40);
  char num[64];
  for (const Channel& ch : channels_) {
    if (!body.empty()) body += '~';
    long long seconds = now > ch.since ? now - ch.since : 0;
    std::snprintf(num, sizeof num, "%d~%d~%lld~", ch.number, ch.state, seconds);
    body += num;
    body += ch.stateText;
    body += '~';
    body += ch.infoText;
  }
  return body;
}

}  // namespace chanstat
