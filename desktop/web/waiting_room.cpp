#include "desktop/web/waiting_room.h"

#include "desktop/web/http_wire.h"
#include "desktop/web/web_server.h"

namespace tavik {

Arrival judge_arrival(std::string_view bytes, size_t max_head_bytes, size_t max_head_lines) {
  Arrival arrival;
  // Blank lines before a request are allowed and skipped.
  const size_t start = std::min(bytes.find_first_not_of("\r\n"), bytes.size());
  const std::string_view rest = bytes.substr(start);
  const HeadEnd end = find_head_end(rest, max_head_bytes, max_head_lines);
  if (end.status != 0) {
    arrival.head_length = bytes.size();
    arrival.at_once = true;
    return arrival;
  }
  if (end.length == 0) {
    // A head longer than the room reads is read whole in a slot.
    arrival.at_once = bytes.size() >= kRoomHeadBytes;
    return arrival;
  }
  arrival.head_length = start + end.length;
  RequestHead head;
  if (parse_head(rest.substr(0, end.length), head) != 0) {
    arrival.at_once = true;
    return arrival;
  }
  const BodyLength body = body_length(head, kMaxRequestBodyBytes);
  arrival.body_length = body.length;
  const std::string* expect = head.find("Expect");
  arrival.at_once = body.status != 0 || (body.length > 0 && expect != nullptr &&
                                         same_name(*expect, "100-continue"));
  return arrival;
}

SteadyTime room_deadline(const RoomEntry& entry) {
  return entry.whole ? entry.whole_at + kRoomWholeTime : entry.accepted + kRoomArrivingTime;
}

bool room_request_is_head(const RoomEntry& entry) {
  const std::string_view in = entry.in;
  return in.substr(std::min(in.find_first_not_of("\r\n"), in.size())).starts_with("HEAD ");
}

}  // namespace tavik
