// A small timing harness: median of repeated runs after warm-up, compared with memcpy.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct Measurement {
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
};

class Harness {
public:
    Harness(int warmups, int samples) : m_warmups(warmups), m_samples(samples) {}

    // prepare runs before every run and is not timed (restores the input of in-place routines).
    Measurement Measure(const std::function<void()>& prepare,
                        const std::function<void()>& run) const;
    // One run, no warm-up: what a routine costs the first time a process calls it.
    Measurement MeasureOnce(const std::function<void()>& run) const;
    // memcpy of `bytes` between two buffers of their own, measured the same way.
    Measurement MeasureMemcpy(size_t bytes) const;

    int Samples() const { return m_samples; }

private:
    int m_warmups;
    int m_samples;
};

// One line of the report: the routine's median and its ratio to the baseline's median.
void PrintHeader();
void PrintRow(const std::string& name, const Measurement& routine, const std::string& baseline,
              const Measurement& reference, const std::string& target);
