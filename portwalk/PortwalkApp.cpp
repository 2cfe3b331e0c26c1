// The library's application object.
#include "PortwalkApp.h"

namespace portwalk {
namespace {

// The single entry with message 0 is the terminator, so both maps hold no entries.
const MessageMapEntry NoEntries[] = {{0}};
const MessageMap WinAppMessages = {nullptr, NoEntries};
// Base links this map to the framework's map.
const MessageMap PortwalkAppMessages = {&WinAppMessages, NoEntries};

// Made when the library's statics are initialised, which is before the first PortwalkApp() call.
CPortwalkApp theApp;

}  // namespace

const MessageMap* CWinApp::GetMessageMap() const { return &WinAppMessages; }

const MessageMap* CPortwalkApp::GetMessageMap() const { return &PortwalkAppMessages; }

BOOL CPortwalkApp::InitInstance()
{
    CWinApp::InitInstance();
    return TRUE;
}

CPortwalkApp& PortwalkApp() { return theApp; }

}  // namespace portwalk
