// The tick clock: ticks since midnight at 1,193,182 / 65,536 per second, as
// the BIOS counts them. Real time for interactive runs; virtual time for
// headless runs, where the clock moves only when a host advances it.
#pragma once
#include <chrono>
#include <cstdint>

namespace lectern {

constexpr uint32_t kTicksPerDay = 0x1800B0;

struct Date {
    int year = 1990, month = 1, day = 1;
};

class Clock {
  public:
    // start_ticks: the tick count at start-up; date: the date then.
    Clock(uint32_t start_ticks, Date date, bool virtual_time);

    bool is_virtual() const { return virtual_; }
    // Milliseconds since start-up (real or virtual).
    uint64_t now_ms() const;
    // Virtual time only: let time pass.
    void advance_ms(uint64_t ms) { virtual_ms_ += ms; }
    void advance_to_ms(uint64_t ms) {
        if (ms > virtual_ms_) virtual_ms_ = ms;
    }
    // Real time only: the clock stood still for `ms` (the user paused the
    // lesson), so it reads that much less from now on.
    void hold_ms(uint64_t ms) { real_start_ += std::chrono::milliseconds(ms); }
    // Ticks since midnight now (wraps at midnight).
    uint32_t ticks() const;
    // The first moment (ms since start-up) at which the tick counter, counted
    // without the midnight wrap from the start, reaches `ticks_since_start`.
    uint64_t ms_at_ticks_since_start(uint64_t ticks_since_start) const;
    // Ticks elapsed since start-up, without the midnight wrap.
    uint64_t ticks_since_start() const;
    uint32_t start_ticks() const { return start_ticks_; }
    Date date() const;

    // The host's local time of day as a BIOS tick count, and its date: the
    // defaults when a run gives no start time.
    static uint32_t host_ticks_now();
    static Date host_date_now();

  private:
    uint32_t start_ticks_;
    Date start_date_;
    bool virtual_;
    uint64_t virtual_ms_ = 0;
    std::chrono::steady_clock::time_point real_start_;
};

}  // namespace lectern
