/*
 * Turns elapsed milliseconds, read from the steady clock or from a counter that a host moves
 * forward, into BIOS ticks since midnight and into the date. The date is found by counting the
 * whole days that the start tick plus the elapsed ticks have passed. host_ticks_now and
 * host_date_now read the local wall clock, with the POSIX localtime_r, to give a run its default
 * start.
 */
#include "platform/clock.h"

#include <ctime>

namespace lectern {

namespace {
// The 8253 timer runs at 1,193,182 Hz and the BIOS counts one tick every
// 65,536 of its cycles.
constexpr uint64_t kTimerHz = 1193182;
// Integer division floors, so one second gives 1000 * 1193182 / 65536000 = 18 ticks, not 18.2.
constexpr uint64_t kTimerDivisor = 65536;

// std::chrono's calendar handles month lengths and leap years, so adding 1 day to 1992-02-28 gives
// 1992-02-29.
Date add_days(Date date, uint64_t days) {
    using namespace std::chrono;
    const year_month_day start{year{date.year}, month{unsigned(date.month)}, day{unsigned(date.day)}};
    const year_month_day later{sys_days{start} + std::chrono::days{int64_t(days)}};
    return Date{int(later.year()), int(unsigned(later.month())), int(unsigned(later.day()))};
}
}  // namespace

// The start tick is reduced modulo one day. real_start_ is taken here, so real elapsed time counts
// from construction.
Clock::Clock(uint32_t start_ticks, Date date, bool virtual_time)
    : start_ticks_(start_ticks % kTicksPerDay),
      start_date_(date),
      virtual_(virtual_time),
      real_start_(std::chrono::steady_clock::now()) {}

uint64_t Clock::now_ms() const {
    if (virtual_) return virtual_ms_;
    const auto elapsed = std::chrono::steady_clock::now() - real_start_;
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint64_t Clock::ticks_since_start() const { return now_ms() * kTimerHz / (kTimerDivisor * 1000); }

uint32_t Clock::ticks() const { return uint32_t((start_ticks_ + ticks_since_start()) % kTicksPerDay); }

uint64_t Clock::ms_at_ticks_since_start(uint64_t ticks_since_start) const {
    // The smallest ms with ms * Hz / (divisor * 1000) >= ticks: a ceiling.
    const uint64_t scaled = ticks_since_start * kTimerDivisor * 1000;
    // For 18 ticks: 18 * 65536000 = 1179648000, and rounding up after dividing by 1193182 gives
    // 989 ms. 988 ms would floor to 17 ticks.
    return (scaled + kTimerHz - 1) / kTimerHz;
}

Date Clock::date() const {
    // One more day is added each time the start tick plus the elapsed ticks crosses a multiple of
    // kTicksPerDay.
    return add_days(start_date_, (start_ticks_ + ticks_since_start()) / kTicksPerDay);
}

uint32_t Clock::host_ticks_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const uint64_t seconds =
        uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
    // Only whole seconds are used, so noon (43200 s) becomes 43200 * 1193182 / 65536 = 786521
    // ticks.
    return uint32_t(seconds * kTimerHz / kTimerDivisor % kTicksPerDay);
}

Date Clock::host_date_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace lectern
