#pragma once

#include <objbase.h>

namespace corvanta::runner {

// COM for this thread as a single-threaded apartment, for the plug-ins' shell calls.
// Uninitialised at the end only when initialising succeeded: a failed initialisation (another
// apartment kind already set) must not end the apartment that someone else made.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

}  // namespace corvanta::runner
