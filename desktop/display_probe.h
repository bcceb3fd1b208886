#pragma once

// Whether Qt will find somewhere to show windows: a platform without a
// display (offscreen) was asked for, or the X or Wayland display answers.
// Qt itself would abort the process instead of reporting the failure.
namespace tavik {

bool display_available(int argc, const char* const* argv);

}  // namespace tavik
