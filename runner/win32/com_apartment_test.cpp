#include "com_apartment.h"

#include <gtest/gtest.h>

#include <thread>

using corvanta::runner::ComApartment;

// Each case on a thread of its own, which starts without COM.
TEST(ComApartment, EndsOnlyTheApartmentItMade) {
    std::thread([] {
        {
            ComApartment com;
            EXPECT_EQ(com.result(), S_OK);
        }
        // Fully uninitialised again: a new apartment of the other kind is possible.
        const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(again, S_OK);
        if (SUCCEEDED(again)) CoUninitialize();
    }).join();

    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            ComApartment com;
            EXPECT_EQ(com.result(), RPC_E_CHANGED_MODE);
        }
        // The failed one left the existing apartment alone: it is still there.
        const HRESULT still = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        EXPECT_EQ(still, S_FALSE);
        if (SUCCEEDED(still)) CoUninitialize();
        CoUninitialize();
    }).join();
}
