#pragma once

// Ratios against a floor measured in the same process, so that one run prints how far a path is
// from the least its work can cost on this machine. Times are medians: single runs on a shared
// machine move with its load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace corvanta::bench {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

// The median wall time of `runs` calls of `work`, in seconds.
template <class Work>
double medianSeconds(int runs, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return median(std::move(times));
}

// Times the iterations of a benchmark registered with UseManualTime: the benchmark reports
// their mean, the ratio their median.
class IterationTimes {
public:
    void start() { start_ = std::chrono::steady_clock::now(); }
    void stop(benchmark::State& state) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        times_.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    double medianSeconds() const { return median(times_); }
    // Sets the counter `name` to the median iteration time over `floorSeconds`.
    void reportRatio(benchmark::State& state, const char* name, double floorSeconds) const {
        if (floorSeconds > 0) state.counters[name] = median(times_) / floorSeconds;
    }

private:
    std::chrono::steady_clock::time_point start_;
    std::vector<double> times_;
};

// Sets the counters "ms", "floor_ms" and "ratio" of a case and prints them as one line.
inline void reportAgainstFloor(benchmark::State& state, double ours, double floor,
                               const char* what) {
    state.counters["ms"] = ours * 1000;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    std::printf("%s: %.1f ms against %.1f ms, ratio %.2f\n", what, ours * 1000, floor * 1000,
                floor > 0 ? ours / floor : 0.0);
}

// What any durable store of `text` must do at least: write it to a file and sync it.
inline void writeAndSync(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// The floor of a persisted write of `text`, in seconds.
inline double writeAndSyncSeconds(const std::string& text, int runs = 7) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("floor").toStdString();
    return medianSeconds(runs, [&] { writeAndSync(path, text); });
}

}  // namespace corvanta::bench
