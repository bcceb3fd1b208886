// libFuzzer entry: any bytes as a session bus or a session manager answers
// the program's first words. Reading them must stay inside the bytes, and
// whether they are an answer must not depend on how they were cut: once a
// prefix is an answer, every longer input is the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/process/peer_wire.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

template <typename Answered>
void same_answer_however_cut(std::string_view bytes, Answered answered) {
  bool replied_whole = false;
  const bool whole = answered(bytes, replied_whole);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    bool replied = false;
    if (!answered(bytes.substr(0, cut), replied)) continue;
    check(whole && replied == replied_whole);
    return;  // the first answering prefix decides; longer ones read the same
  }
}

// The same for the session manager's messages, whose answers are more than a yes or no.
void same_ice_answer_however_cut(std::string_view bytes, size_t index) {
  const tavik::IceSetupAnswer whole = tavik::ice_setup_answer(bytes, index);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const tavik::IceSetupAnswer answer = tavik::ice_setup_answer(bytes.substr(0, cut), index);
    if (answer == tavik::IceSetupAnswer::Pending) continue;
    check(answer == whole);
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  same_answer_however_cut(bytes, tavik::bus_hello_answered);
  same_ice_answer_however_cut(bytes, 0);
  same_ice_answer_however_cut(bytes, 1);
  same_answer_however_cut(bytes, tavik::bus_auth_answered);
  return 0;
}
