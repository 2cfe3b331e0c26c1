/*
 * Checks that ScopedTrackMouseEventHandler receives each RequestMouseTracking request unchanged
 * and answers for it, and that once its scope ends the system call answers again.
 */
#include "vcl/MouseTracking.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MouseTrackingTest, AnInstalledHandlerReceivesEveryRequestAndAnswersForIt)
{
    std::vector<TRACKMOUSEEVENT> requests;
    {
        ScopedTrackMouseEventHandler recorder([&](TRACKMOUSEEVENT& request) {
            requests.push_back(request);
            return FALSE;
        });
        // The fields are, in order, cbSize, dwFlags, hwndTrack and dwHoverTime. The handler only
        // records the request, so the window handle need not name a real window.
        TRACKMOUSEEVENT request{sizeof request, TME_LEAVE | TME_HOVER, HWND(0x1234), 180};
        EXPECT_EQ(RequestMouseTracking(request), FALSE);
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].cbSize, sizeof(TRACKMOUSEEVENT));
    EXPECT_EQ(requests[0].dwFlags, DWORD(TME_LEAVE | TME_HOVER));
    EXPECT_EQ(requests[0].hwndTrack, HWND(0x1234));
    EXPECT_EQ(requests[0].dwHoverTime, 180u);
}

TEST(MouseTrackingTest, WithoutAHandlerTheSystemAnswers)
{
    int calls = 0;
    { ScopedTrackMouseEventHandler counter([&](TRACKMOUSEEVENT&) { return ++calls, TRUE; }); }

    // the system refuses a window that does not exist and answers a query
    TRACKMOUSEEVENT bad{sizeof bad, TME_LEAVE, HWND(0x7FFF0001), 200};
    // The system refuses a handle that names no window. The handler, had it still been installed,
    // would have counted the call and answered TRUE.
    EXPECT_EQ(RequestMouseTracking(bad), FALSE);
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
    EXPECT_EQ(RequestMouseTracking(query), TRUE);
    EXPECT_EQ(query.cbSize, sizeof(TRACKMOUSEEVENT));
    EXPECT_EQ(calls, 0);   // the scope put the system's call back
}
