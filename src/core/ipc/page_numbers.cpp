/*
 * Brings doubles of any value into a given range or to whole pixels. The pixel conversions clamp
 * before they round, and the rectangle passes each scaled member through them, so a product that
 * overflowed still ends within kPagePixelLimit.
 */
#include "core/ipc/page_numbers.h"

#include <cmath>

namespace talvo_browser::core::ipc {

std::optional<double> finite_within(double value, double lo, double hi) {
  // NaN fails both comparisons, so without isfinite it would be returned as in range.
  if (!std::isfinite(value) || value < lo || value > hi) return std::nullopt;
  return value;
}

double clamp_finite(double value, double lo, double hi, double if_nan) {
  if (std::isnan(value)) return if_nan;
  return value < lo ? lo : value > hi ? hi : value;
}

double page_scale(std::optional<double> reported, double lo, double hi, double fallback) {
  if (!reported) return fallback;
  return finite_within(*reported, lo, hi).value_or(fallback);
}

std::optional<double> finite_ratio(double numerator, double denominator) {
  if (!std::isfinite(numerator) || !std::isfinite(denominator) || denominator == 0) return std::nullopt;
  double q = numerator / denominator;
  // Two finite numbers can still overflow: 1e308 / 0.1 is infinite.
  if (!std::isfinite(q)) return std::nullopt;
  return q;
}

std::int32_t to_pixels(double value) {
  return static_cast<std::int32_t>(std::lround(clamp_finite(value, -kPagePixelLimit, kPagePixelLimit, 0)));
}

std::uint32_t to_pixel_size(double value) {
  // A negative size becomes 0 before the cast, which would otherwise wrap it.
  return static_cast<std::uint32_t>(std::lround(clamp_finite(value, 0, kPagePixelLimit, 0)));
}

PixelRect to_pixel_rect(const Rect& rect, double scale) {
  return {to_pixels(rect.x * scale), to_pixels(rect.y * scale), to_pixel_size(rect.width * scale),
          to_pixel_size(rect.height * scale)};
}

}  // namespace talvo_browser::core::ipc
