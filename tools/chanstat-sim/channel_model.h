// The switch's channels as the simulator plays them: each channel moves between idle, ready,
// block and busy on a schedule drawn from its own seeded random stream, with the Korean state
// and information texts a channel-status server sends.
//
// The state at a moment depends only on the seed, the channel and the moment, never on how
// often the model was asked, so two runs with one seed answer alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chanstat {

enum class ChannelKind { kCti, kIvr };

// Channel states on the wire.
enum ChannelState { kIdle = 0, kReady = 1, kBlock = 2, kBusy = 3 };

struct Channel {
  int number = 0;
  int state = kIdle;
  std::int64_t since = 0;       // second the state began
  std::int64_t nextChange = 0;  // second of the next change
  std::string stateText;        // CP949
  std::string infoText;         // CP949
  std::uint64_t rng = 0;        // the channel's own random stream
};

class ChannelModel {
 public:
  // Channels numbered 1..count; the schedule starts at second `start`. meanHoldSec scales
  // how long a channel stays in a state (on average about that many seconds).
  ChannelModel(ChannelKind kind, int count, std::uint64_t seed, std::int64_t start,
               int meanHoldSec = 20);

  // Plays every change due up to second `now` (earlier moments are ignored).
  void AdvanceTo(std::int64_t now);

  // The reply body at second `now`: five "~"-separated items per channel (number, state,
  // seconds in the state, state text, information text), channels in order, CP949.
  std::string Body(std::int64_t now) const;

  const std::vector<Channel>& channels() const { return channels_; }

 private:
  void Enter(Channel* ch, int state, std::int64_t at);

  ChannelKind kind_;
  int meanHoldSec_;
  std::int64_t now_;
  std::vector<Channel> channels_;
};

}  // namespace chanstat
