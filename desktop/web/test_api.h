#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/platform_services.h"
#include "webapi/api_records.h"

// The automation interface under "/test/" (only with "--test"): the
// program's state as one document, a picture of the character window, and
// what a user or the world would otherwise have to do. Main thread only.
namespace tavik {

class Tavik;

// A command's parameters: the body's object, or no keys at all when the
// body is empty, broken or not an object. Each read gives the default for
// a missing value or one of another type.
class TestParams {
 public:
  explicit TestParams(const std::string& body);
  int32_t integer(const char* key, int32_t fallback) const;
  bool boolean(const char* key, bool fallback) const;
  std::string text(const char* key, const std::string& fallback) const;

 private:
  vormelind::Json object_;
};

// Four hexadecimal characters per sample, read as strtol does, low 16
// bits; a remainder of fewer than four characters is dropped.
std::vector<int16_t> decode_pcm(const std::string& text);

// Stops, steps (also backwards) or releases the platform's test clock at
// `now_ms`.
void step_test_clock(const TestParams& params, uint32_t now_ms, sim::SimOptions& clock);

// Sets the root object's key to an array of the values.
void put_int_array(vormelind::Json& document, const char* name,
                   const std::vector<int32_t>& values);

// Window coordinate of a character image pixel, clamped to the 32-bit range.
int32_t image_to_window(int32_t margin, int32_t scale, int32_t pixel);

std::string test_state_json(Tavik& shell);
vormelind::ApiResponse handle_test_api(Tavik& shell, const vormelind::ApiRequest& request);

}  // namespace tavik
