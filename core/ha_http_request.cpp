/*
 * Passes a buffered answer to the sink and then drops the buffer.
 */
#include "core/ha_http_request.h"

#include <algorithm>

namespace vormelind {

void HaHttpRequest::deliver_body(HaHttpResult& result) const {
  if (sink == nullptr || result.status != 200) return;
  if (result.body.size() > max_bytes) {
    result.status = 0;
    result.error = "too_large";
  } else {
    const char* data = result.body.data();
    size_t left = result.body.size();
    // A body of 5000 bytes goes out as 2048, 2048 and 904.
    while (left > 0) {
      size_t piece = std::min(left, kSinkPieceBytes);
      if (!sink->write(data, piece)) break;
      data += piece;
      left -= piece;
    }
  }
  // Swapping releases the memory, which clear() need not do.
  std::string().swap(result.body);
}

}  // namespace vormelind
