#pragma once

namespace tapdek {

/// The 16 PC text colours, numbered as the colour routines take them.
/// Backgrounds are the first eight; a brighter one wraps to its dark form.
enum class Color : int {
  kBlack = 0,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGray,
  kDarkGray,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};

/// Whether a colour blinks.
enum class Blink : int { kNo = 0, kYes = 1 };
inline constexpr Blink kSteady = Blink::kNo;
inline constexpr Blink kBlink = Blink::kYes;

constexpr int ColorNumber(Color color) { return static_cast<int>(color); }

}  // namespace tapdek
