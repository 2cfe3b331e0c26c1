// Timing with the performance counter; medians keep one slow run (a page fault, the scheduler)
// from moving the result.
#include "Harness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Converts the counter to milliseconds; the ticks-per-millisecond factor is computed on the first
// call only, since a function-local static initialises once.
double NowMs()
{
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

// Keeps the compiler from dropping a copy whose result nobody reads.
void Escape(void* p) { asm volatile("" : : "g"(p) : "memory"); }

}  // namespace

Measurement Harness::Measure(const std::function<void()>& prepare,
                             const std::function<void()>& run) const
{
    // Warm-up runs go through prepare and run untimed, so cold caches and first-touch page faults
    // are paid before any sample is taken.
    for (int i = 0; i < m_warmups; ++i) {
        prepare();
        run();
    }
    std::vector<double> times;
    for (int i = 0; i < m_samples; ++i) {
        prepare();
        // Only run lies between the two clock reads; prepare stays outside the timed span.
        const double start = NowMs();
        run();
        times.push_back(NowMs() - start);
    }
    // Sorting lets the median, minimum and maximum be read by position; m_samples must be at least
    // 1, since front, back and the middle are read unchecked.
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // Odd counts take the middle value (31 samples: index 15); even counts average the two middle
    // ones, e.g. 1, 2, 3, 9 gives 2.5.
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {median, times.front(), times.back()};
}

Measurement Harness::MeasureOnce(const std::function<void()>& run) const
{
    const double start = NowMs();
    run();
    const double ms = NowMs() - start;
    // A single sample is its own median, minimum and maximum.
    return {ms, ms, ms};
}

Measurement Harness::MeasureMemcpy(size_t bytes) const
{
    // Both buffers are written when constructed, so their pages are touched before any timing.
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes, 0);
    return Measure([] {}, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        // The empty asm with a memory clobber makes the compiler assume the copied bytes are read.
        Escape(to.data());
    });
}

void PrintHeader()
{
    std::printf("%-44s %10s %10s  %-22s %7s  %s\n", "routine", "median ms", "(min..max)",
                "baseline (median ms)", "ratio", "target");
}

void PrintRow(const std::string& name, const Measurement& routine, const std::string& baseline,
              const Measurement& reference, const std::string& target)
{
    char range[32];
    std::snprintf(range, sizeof range, "%.2f..%.2f", routine.minMs, routine.maxMs);
    char base[64];
    std::snprintf(base, sizeof base, "%s %.3f", baseline.c_str(), reference.medianMs);
    // Ratio is routine median over reference median: 3.0 ms against 1.5 ms prints 2.00, and memcpy
    // against itself prints 1.00.
    std::printf("%-44s %10.3f %10s  %-22s %7.2f  %s\n", name.c_str(), routine.medianMs, range,
                base, routine.medianMs / reference.medianMs, target.c_str());
    // Flushed so each row shows as soon as its routine is measured.
    std::fflush(stdout);
}
