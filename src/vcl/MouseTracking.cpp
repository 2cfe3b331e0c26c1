// The replaceable mouse-tracking request.
#include "vcl/MouseTracking.h"

namespace {

TrackMouseEventHandler& Installed()
{
    // Shared by both functions below; it stays empty until a handler is installed.
    static TrackMouseEventHandler handler;
    return handler;
}

}  // namespace

BOOL RequestMouseTracking(TRACKMOUSEEVENT& request)
{
    // An empty std::function tests false, so the request then goes to TrackMouseEvent.
    if (const TrackMouseEventHandler& handler = Installed())
        return handler(request);
    return TrackMouseEvent(&request);
}

TrackMouseEventHandler SetTrackMouseEventHandler(TrackMouseEventHandler handler)
{
    // Taken out before the overwrite, so the caller can reinstall it later.
    TrackMouseEventHandler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}
