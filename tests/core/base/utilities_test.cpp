/*
 * Tests three helpers: PackColor, which turns four float channels into one 32-bit value;
 * Stopwatch, timed here against a fake counter; and MappedFile::CloseIfOpen, run on a page mapped
 * directly with mmap.
 */
#include "core/base/utilities.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <limits>

#include "platform/system/clock.h"
#include "support/log_capture.h"

TEST(PackColor, ClampsAndTruncatesEachChannel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    FloatColor color;
    uint32_t argb;
  };
  // The first channel lands in the top byte, and each channel is clamped to 0..1 and then
  // multiplied by 255 and truncated: 0.999 gives 254.7, so fe; 0.004 gives 1.02, so 01; infinity
  // clamps to ff.
  const Case cases[] = {
      {{1.0f, 1.0f, 0.5f, 0.0f}, 0xffff7f00u},  // 0.5 * 255 = 127.5 truncates
      {{2.0f, -1.0f, 0.0f, 0.0f}, 0xff000000u},
      {{0.0f, 0.0f, 0.0f, 1.0f}, 0x000000ffu},
      {{nan, 1.0f, nan, 1.0f}, 0x00ff00ffu},  // NaN counts as 0
      {{std::numeric_limits<float>::infinity(), 0.999f, 0.004f, -0.0f}, 0xfffe0100u},
  };
  for (const Case& c : cases) EXPECT_EQ(PackColor(c.color), c.argb) << std::hex << c.argb;
}

namespace {

int64_t g_counter = 0;
int64_t FakeCounter() { return g_counter; }

// Installs FakeCounter at the given ticks per second for one test's scope and removes it
// afterwards, so g_counter alone decides what Stopwatch reads.
struct FakeCounterSource {
  explicit FakeCounterSource(int64_t frequency) { platform::SetCounterSource(FakeCounter, frequency); }
  ~FakeCounterSource() { platform::SetCounterSource(nullptr, 0); }
};

}  // namespace

TEST(Stopwatch, SecondsSinceResetWithPeriod) {
  FakeCounterSource source(1000);
  g_counter = 5000;
  Stopwatch watch;
  // With a 2-second period, 2500 ticks at 1000 a second are 2.5 seconds: Seconds(false) reports
  // the 0.5 past the period, and Seconds(true) reports all 2.5.
  watch.Reset(2.0f);
  g_counter = 7500;  // 2.5 seconds later
  EXPECT_FLOAT_EQ(watch.Seconds(false), 0.5f);
  EXPECT_FLOAT_EQ(watch.Seconds(true), 2.5f);
  // A plain Reset restarts from the count of 7500, so 500 further ticks read as 0.5 seconds.
  watch.Reset();
  g_counter = 8000;
  EXPECT_FLOAT_EQ(watch.Seconds(), 0.5f);
}

TEST(MappedFile, CloseIfOpen) {
  MappedFile closed;
  EXPECT_TRUE(closed.CloseIfOpen());  // nothing open: nothing to do

  const long page = ::sysconf(_SC_PAGESIZE);
  void* view = ::mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(view, MAP_FAILED);
  MappedFile bad;
  bad.view = static_cast<char*>(view) + 1;  // not a view start: unmapping fails
  bad.view_size = page;
  {
    LogCapture capture;
    EXPECT_FALSE(bad.CloseIfOpen());
    EXPECT_TRUE(capture.Contains("Could not memory-unmap file."));
  }
  // The real page is released through a second MappedFile; afterwards view is null and file is -1.
  MappedFile open;
  open.view = view;
  open.view_size = page;
  EXPECT_TRUE(open.CloseIfOpen());
  EXPECT_EQ(open.view, nullptr);
  EXPECT_EQ(open.file, -1);
}
