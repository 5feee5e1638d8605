/*
 * Tests Clock with virtual time on (the third constructor argument). The first two arguments are
 * the starting tick count and the date. Ticks follow from elapsed milliseconds,
 * ms_at_ticks_since_start inverts that, and ticks() wraps at kTicksPerDay while the date moves on.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace lectern {
namespace {

TEST(ClockTest, CountsAboutEighteenPointTwoTicksPerSecond) {
    Clock clock(0, Date{}, true);
    struct Case {
        uint64_t ms;
        uint64_t ticks;
    };
    // ticks = ms * 1193182 / 65536000, rounded down.
    for (const Case& c : {Case{0, 0}, Case{54, 0}, Case{55, 1}, Case{1000, 18}, Case{10000, 182},
                          Case{3600000, 65543}, Case{86400000, 1573042}}) {
        // For example, 55 ms gives 55 * 1193182 / 65536000 = 1.0014, one tick, while 54 ms gives
        // 0.983, still zero.
        clock.advance_to_ms(c.ms);
        EXPECT_EQ(clock.ticks_since_start(), c.ticks) << c.ms;
    }
}

TEST(ClockTest, MsAtTicksIsTheFirstMomentTheCountIsReached) {
    Clock clock(0, Date{}, true);
    for (uint64_t ticks : {0ull, 1ull, 2ull, 18ull, 19ull, 1000ull, 1573040ull, 1573041ull}) {
        // Checked from both sides: the count is reached at ms and not one millisecond before.
        const uint64_t ms = clock.ms_at_ticks_since_start(ticks);
        Clock at(0, Date{}, true);
        at.advance_to_ms(ms);
        EXPECT_GE(at.ticks_since_start(), ticks) << ticks;
        if (ms > 0) {
            Clock before(0, Date{}, true);
            before.advance_to_ms(ms - 1);
            EXPECT_LT(before.ticks_since_start(), ticks) << ticks;
        }
    }
}

TEST(ClockTest, WrapsAtMidnightAndMovesTheDateOn) {
    struct Case {
        Date start;
        Date next;
    };
    for (const Case& c : {Case{{1991, 3, 14}, {1991, 3, 15}}, Case{{1991, 2, 28}, {1991, 3, 1}},
                          Case{{1992, 2, 28}, {1992, 2, 29}}, Case{{1999, 12, 31}, {2000, 1, 1}}}) {
        Clock clock(kTicksPerDay - 2, c.start, true);
        EXPECT_EQ(clock.ticks(), kTicksPerDay - 2);
        EXPECT_EQ(clock.date().day, c.start.day);
        // Two ticks reach midnight exactly; the cases cross a month end, a leap-year February and
        // a year end.
        clock.advance_ms(clock.ms_at_ticks_since_start(2));
        EXPECT_EQ(clock.ticks(), 0u);
        const Date d = clock.date();
        EXPECT_EQ(d.year, c.next.year);
        EXPECT_EQ(d.month, c.next.month);
        EXPECT_EQ(d.day, c.next.day);
    }
}

TEST(ClockTest, VirtualTimeNeverGoesBack) {
    Clock clock(100, Date{}, true);
    clock.advance_to_ms(500);
    clock.advance_to_ms(200);
    EXPECT_EQ(clock.now_ms(), 500u);
    clock.advance_ms(5);
    EXPECT_EQ(clock.now_ms(), 505u);
    // The starting 100 ticks plus 505 * 1193182 / 65536000 = 9.19, which rounds down to 9.
    EXPECT_EQ(clock.ticks(), 100u + 9u);
}

}  // namespace
}  // namespace lectern
