/*
 * Checks that numbers from a page, which may be huge, infinite or NaN, become bounded pixel
 * values, a fallback or no value.
 */
#include "core/ipc/page_numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace talvo_browser::core::ipc {
namespace {

TEST(PageNumbers, FiniteAndInRangeBeforeConversion) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(to_pixels(1e308), 1'000'000);
  EXPECT_EQ(to_pixels(-inf), -1'000'000);
  EXPECT_EQ(to_pixels(nan), 0);
  // Halves round away from zero, so -2.5 gives -3 and not -2.
  EXPECT_EQ(to_pixels(-2.5), -3);
  EXPECT_EQ(to_pixel_size(-5), 0u);
  EXPECT_EQ(to_pixel_size(119.6), 120u);
  // Zero, NaN and a missing scale all give the fallback, 1.5.
  EXPECT_EQ(page_scale(0.0, 0.25, 8, 1.5), 1.5);
  EXPECT_EQ(page_scale(nan, 0.25, 8, 1.5), 1.5);
  EXPECT_EQ(page_scale(std::nullopt, 0.25, 8, 1.5), 1.5);
  EXPECT_EQ(page_scale(2.0, 0.25, 8, 1.5), 2.0);
  EXPECT_EQ(finite_ratio(1, 0), std::nullopt);
  // Both inputs are finite, but the quotient overflows to infinity, so the result must be checked
  // too.
  EXPECT_EQ(finite_ratio(1e308, 1e-308), std::nullopt);
  EXPECT_EQ(finite_ratio(3, 4), 0.75);
  EXPECT_EQ(finite_within(200, 200, inf), 200.0);
  EXPECT_EQ(finite_within(inf, 200, inf), std::nullopt);
  EXPECT_EQ(clamp_finite(-inf, 0, 4000, 0), 0);
  // Each part is scaled, then limited by itself: 30 at scale 2 gives 60, while the huge parts stop
  // at one million.
  EXPECT_EQ(to_pixel_rect(Rect{1e308, -1e308, 1e308, 30}, 2), (PixelRect{1'000'000, -1'000'000, 1'000'000, 60}));
  EXPECT_EQ(to_pixel_rect(Rect{10, 20, 30, 40}, nan), (PixelRect{0, 0, 0, 0}));
}

}  // namespace
}  // namespace talvo_browser::core::ipc
