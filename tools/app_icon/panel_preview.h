#pragma once

#include <cstdint>

#include "desktop/tray/app_icon_art.h"

// A sheet to look at the small icons as a panel shows them: 16, 24 and
// 32 pixels on a light and on a dark panel, each at its own size and
// magnified four times.
namespace app_icon {

using tavik::ArgbPicture;

constexpr uint32_t kLightPanel = 0xfff0f0f0;
constexpr uint32_t kDarkPanel = 0xff2d2d2d;
constexpr int32_t kPreviewSizes[] = {16, 24, 32};

ArgbPicture panel_preview(const ArgbPicture& art);

}  // namespace app_icon
