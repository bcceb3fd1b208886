// libFuzzer entry: any bytes as the body of PUT "/api/settings". A refused
// body must change nothing; an accepted one is applied once and answered
// with the settings now in force.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/settings_document.h"
#include "core/widget_types.h"
#include "tests/webapi/fake_device.h"
#include "webapi/web_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vormelind;
  static const bool registered = (register_builtin_widget_types(), true);
  (void)registered;
  testing::FakeDevice device;
  WebApi api(&device, nullptr, 0, nullptr, 0);
  const std::string before = write_settings(device.settings(), true);

  ApiRequest request{
      "PUT", "/api/settings", std::string(reinterpret_cast<const char*>(data), size), "", "", ""};
  const ApiResponse response = api.handle_request(request);
  if (response.status != 200) {
    if (device.applied != 0 || write_settings(device.settings(), true) != before) std::abort();
    if (response.body.rfind(R"({"error":")", 0) != 0) std::abort();
    return 0;
  }
  if (device.applied != 1) std::abort();
  if (response.body != write_settings(device.settings(), false)) std::abort();
  return 0;
}
