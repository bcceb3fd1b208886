#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The road to the speech helper. The voice client borrows one and calls it
// only on the main thread; a transport may work on threads of its own but
// hands results over only through poll(). One request runs at a time: a
// turn and a connection check exclude each other.
namespace vormelind {

// What a finished turn or check delivers.
struct VoiceHttpResult {
  int32_t status = 0;  // 0 when no HTTP answer came
  std::string body;
  std::string error;  // the failure word when status is 0; "timeout" is told apart
};

class VoiceTransport {
 public:
  virtual ~VoiceTransport() = default;

  // The network can be reached now.
  virtual bool available() = 0;
  // Begins a turn at the helper's base address, for the language word
  // ("auto", "de" or "en") and the request context text.
  virtual bool start(std::string_view url, std::string_view language, std::string_view context) = 0;
  // Appends 16 kHz mono samples to the running turn; false takes no more.
  virtual bool feed(const int16_t* samples, uint32_t count) = 0;
  // The audio is complete; the answer is awaited now.
  virtual void finish() = 0;
  // Drops the running turn or check; nothing is delivered for it afterwards.
  virtual void abort() = 0;
  virtual bool start_check(std::string_view url) = 0;
  // True exactly once per started request, when its result is ready.
  virtual bool poll(VoiceHttpResult& out) = 0;
};

}  // namespace vormelind
