// Mouse tracking (TrackMouseEvent) through a replaceable call, so tests can read the requests
// without depending on where the shared pointer of the display happens to rest.
#pragma once

#include <windows.h>

#include <functional>

using TrackMouseEventHandler = std::function<BOOL(TRACKMOUSEEVENT& request)>;

// Through the installed handler; TrackMouseEvent when none is installed.
BOOL RequestMouseTracking(TRACKMOUSEEVENT& request);

// Installs handler (an empty one restores TrackMouseEvent) and answers the one it replaces.
TrackMouseEventHandler SetTrackMouseEventHandler(TrackMouseEventHandler handler);

// Installs a handler for one scope and puts the previous one back at its end.
class ScopedTrackMouseEventHandler {
public:
    explicit ScopedTrackMouseEventHandler(TrackMouseEventHandler handler)
        : m_previous(SetTrackMouseEventHandler(std::move(handler))) {}
    ~ScopedTrackMouseEventHandler() { SetTrackMouseEventHandler(std::move(m_previous)); }
    ScopedTrackMouseEventHandler(const ScopedTrackMouseEventHandler&) = delete;
    ScopedTrackMouseEventHandler& operator=(const ScopedTrackMouseEventHandler&) = delete;

private:
    TrackMouseEventHandler m_previous;
};
