// The sinks advised on one object, and delivery of an event to them.
//
// Each connection holds a reference to its sink until Unadvise (or until the object goes).
// Fire delivers to the sinks connected when it starts, each kept alive for the delivery, so a
// sink may Unadvise itself or others, or Advise new ones, from inside its handler.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "object.h"

namespace component {

class EventConnections {
 public:
  HRESULT Advise(EventSink* sink, std::uint32_t* cookie);
  HRESULT Unadvise(std::uint32_t cookie);
  void Fire(DispId id, const Args& args);
  std::size_t size() const { return sinks_.size(); }

 private:
  std::vector<std::pair<std::uint32_t, Ref<EventSink>>> sinks_;
  std::uint32_t next_cookie_ = 1;
};

}  // namespace component
