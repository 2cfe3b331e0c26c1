// The application's windows: owned by the host's main window, painted on the host's background.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sampler {

// Creates the planned windows, hidden, owned by the host window; they are placed by the host.
void CreateAppWindows(HWND hostWindow);
// Asks the host for its window size, the background under the window and (window 1) sets the
// status; done once per window, when it is first shown or when the plan asks for it earlier.
void AskHost(uint32_t index);

// The mask covers our windows, the Undim button with them: a click on it removes it.
bool UndimOnMaskClick(const MSG& msg);

// A host request, logged with its result.
int32_t CallHost(uint32_t code, void* data);

}  // namespace sampler
