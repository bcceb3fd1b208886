#pragma once

// The one place that names the product, its versions and its builds.
namespace vormelind {

inline constexpr const char* kProductName = "Quillop";
inline constexpr const char* kCoreVersion = "0.3.0";
inline constexpr const char* kCoreBuildId = "267a8b3-dirty";
inline constexpr const char* kDesktopVersion = "0.2.1";
inline constexpr const char* kDesktopBuild = "267a8b3+";

}  // namespace vormelind
