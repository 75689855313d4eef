#pragma once

// The growth of this process's peak resident memory over a piece of work (Linux: /proc/self),
// for transfers that must stream instead of holding whole files.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

namespace corvanta::test {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0;
}

class PeakGrowth {
public:
    // Starts the count afresh ("5" to clear_refs resets the high-water mark).
    void start() {
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = statusKiB("VmRSS:");
    }
    void stop() { growthKiB_ = std::max(growthKiB_, statusKiB("VmHWM:") - before_); }
    double mebibytes() const { return double(growthKiB_) / 1024.0; }

private:
    long before_ = 0;
    long growthKiB_ = 0;
};

}  // namespace corvanta::test
