/*
 * Checks which parts of the program image pin_image locks into memory, how it reports the total,
 * and when keep_image_resident leaves the image alone. A fake image supplies the regions and the
 * lock limit and records what was locked.
 */
#include "win/image_pinning.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"
#include "test_support.h"

namespace talvo_browser::win {
namespace {

using platform::ImageRegion;

TEST(PinImage, LocksTheAccessibleMappingsWithinTheLimit) {
  platform::fake::FakeProgramImage image;
  image.image_regions = {{0x10000, 0x14000, true}, {0x14000, 0x15000, false}, {0x15000, 0x20000, true}};
  PinResult r = pin_image(image);
  // The size takes in the inaccessible 0x1000 bytes as well; only the locked total leaves them
  // out.
  EXPECT_EQ(r.image_size, 0x10000u);
  EXPECT_EQ(r.locked, 0x4000u + 0xB000u);
  EXPECT_EQ(image.asked_limit, 0x10000u + kExtraLockedBytes);
  EXPECT_EQ(image.locked.size(), 2u);

  // A limit below the image: what fits, whole pages only.
  platform::fake::FakeProgramImage tight;
  tight.image_regions = image.image_regions;
  // The first region takes 0x4000, which leaves 0x2800; of that only 0x2000 is whole pages, so
  // 0x6000 in all.
  tight.lock_limit = 0x6800;
  EXPECT_EQ(pin_image(tight).locked, 0x6000u);

  // Refused locks are left out of the total.
  platform::fake::FakeProgramImage refused;
  refused.image_regions = image.image_regions;
  refused.refuse_locks = true;
  EXPECT_EQ(pin_image(refused).locked, 0u);
}

TEST(PinImage, SizesOutOfRangeAndTheLogLine) {
  platform::fake::FakeProgramImage none;
  EXPECT_EQ(pin_image(none).image_size, 0u);
  platform::fake::FakeProgramImage huge;
  // One page over the maximum: nothing is locked, but the real size is still reported.
  huge.image_regions = {{0, kMaxPinnedImage + 4096, true}};
  PinResult r = pin_image(huge);
  EXPECT_EQ(r.locked, 0u);
  EXPECT_EQ(r.image_size, kMaxPinnedImage + 4096);
  EXPECT_TRUE(huge.locked.empty());

  testing::LogCapture logs;
  platform::fake::FakeProgramImage image;
  // 5632 bytes are 5.5 KB, and the log line rounds them down to 5.
  image.image_regions = {{0x10000, 0x10000 + 5 * 1024 + 512, true}};
  pin_image_thread(image);
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_EQ(logs.lines()[0].target, "talvo_browser::win");
  EXPECT_EQ(logs.lines()[0].message, "chạy ngoài ổ hệ thống: giữ 5 / 5 KB mã chương trình trong bộ nhớ");
}

TEST(KeepImageResident, NothingOnTheSystemFilesystemOrWithoutAProgramPath) {
  platform::fake::FakeProgramImage image;
  // There is a region to lock, so an empty list below shows that the call held back.
  image.image_regions = {{0x10000, 0x14000, true}};
  keep_image_resident(image);
  image.on_system = std::nullopt;
  keep_image_resident(image);
  EXPECT_TRUE(image.locked.empty());
}

}  // namespace
}  // namespace talvo_browser::win
