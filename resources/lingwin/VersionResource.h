#pragma once

#include <cstddef>

namespace lingwin {

// The version block compiled into every program file that links the
// resources: a marker, then NUL-separated fields, then an empty field.
//   marker "LINGWIN-VERSIONINFO", "Signature=FEEF04BD", "FileVersion=...",
//   "Translation=0419 04E3", then "Key=Value" string fields.
inline constexpr char kVersionMarker[] = "LINGWIN-VERSIONINFO";

// This program's block and its size in bytes (the terminating empty field included).
const char* VersionResource(std::size_t* size);

} // namespace lingwin
