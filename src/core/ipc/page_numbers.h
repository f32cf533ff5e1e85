#pragma once
// Numbers that pages send arrive as any JSON number: 1e308, -0.0, a device pixel ratio of 0,
// a width far beyond any screen. The readers keep them as sent; every handler that turns
// one into window pixels, an integer or a divisor goes through here first, so that no page
// can make a conversion overflow or a division produce infinity.

#include <cstdint>
#include <optional>

#include "core/ipc/records.h"

namespace talvo_browser::core::ipc {

// Beyond any screen arrangement, and exact as a double and as an int32.
inline constexpr double kPagePixelLimit = 1'000'000.0;

// The value when it is finite and lo <= value <= hi.
std::optional<double> finite_within(double value, double lo, double hi);

// The value held to [lo, hi] (infinities to the nearer end); NaN gives `if_nan`.
double clamp_finite(double value, double lo, double hi, double if_nan);

// A scale factor that a page reported (device pixel ratio, zoom): itself when finite and
// within [lo, hi], else `fallback` (also when not reported).
double page_scale(std::optional<double> reported, double lo, double hi, double fallback);

// numerator / denominator when both are finite, the denominator is not 0 and the quotient
// is finite.
std::optional<double> finite_ratio(double numerator, double denominator);

// A position or length in pixels as a whole number: rounded to nearest, held to
// -kPagePixelLimit..kPagePixelLimit; NaN gives 0.
std::int32_t to_pixels(double value);
// A size in pixels: the same, held to 0..kPagePixelLimit.
std::uint32_t to_pixel_size(double value);

struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A page rectangle in window pixels: every number times `scale` (window pixels per CSS
// pixel), then as to_pixels and to_pixel_size.
PixelRect to_pixel_rect(const Rect& rect, double scale);

}  // namespace talvo_browser::core::ipc
