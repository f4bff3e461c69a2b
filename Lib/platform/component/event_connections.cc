/*
 * Keeps the advised sinks as cookie and reference pairs in advise order; cookies come from a
 * counter starting at 1, Unadvise searches them linearly, and Fire calls each sink in that order.
 */
#include "event_connections.h"

namespace component {

HRESULT EventConnections::Advise(EventSink* sink, std::uint32_t* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  if (next_cookie_ == 0) return CONNECT_E_ADVISELIMIT;  // wrapped: cookies are never reused
  *cookie = next_cookie_++;
  sinks_.emplace_back(*cookie, Ref<EventSink>(sink));
  return S_OK;
}

HRESULT EventConnections::Unadvise(std::uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      Ref<EventSink> gone = std::move(it->second);
      sinks_.erase(it);
      return S_OK;  // `gone` is released after the list is consistent again
    }
  }
  return CONNECT_E_NOCONNECTION;
}

void EventConnections::Fire(DispId id, const Args& args) {
  std::vector<Ref<EventSink>> snapshot;
  snapshot.reserve(sinks_.size());
  for (const auto& connection : sinks_) snapshot.push_back(connection.second);
  // Iterates the copy, not sinks_, so a handler that advises or unadvises cannot invalidate the
  // loop; what OnEvent returns is ignored.
  for (const Ref<EventSink>& sink : snapshot) sink->OnEvent(id, args);
}

}  // namespace component
