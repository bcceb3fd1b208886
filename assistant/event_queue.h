#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace vormelind {

enum class WhenFull : uint8_t { DropOldest, DropNewest };

// A few events of a service, oldest first, for the App to take on its next
// tick. It never blocks or allocates: when full it drops by its policy.
template <typename Event, int Slots, WhenFull Policy>
class EventQueue {
 public:
  void push(Event event) {
    if (count_ == Slots) {
      if constexpr (Policy == WhenFull::DropNewest) return;
      std::copy(events_.begin() + 1, events_.end(), events_.begin());
      --count_;
    }
    events_[count_++] = event;
  }

  // The oldest event, removed; the zero value when the queue is empty.
  Event pop() {
    if (count_ == 0) return Event{};
    const Event oldest = events_[0];
    std::copy(events_.begin() + 1, events_.begin() + count_, events_.begin());
    --count_;
    return oldest;
  }

  void clear() { count_ = 0; }
  int size() const { return count_; }

 private:
  std::array<Event, Slots> events_{};
  int count_ = 0;
};

}  // namespace vormelind
