// The library's application object: it only has to start, and nothing else uses it.
#pragma once

#include <windows.h>

namespace portwalk {

struct MessageMapEntry {
    UINT Message;
};

struct MessageMap {
    const MessageMap* Base;
    const MessageMapEntry* Entries;   // ends with an entry of message 0
};

// The small part of an application framework's object that the library needs.
class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr) : m_appName(appName) {}
    virtual ~CWinApp() = default;
    virtual const MessageMap* GetMessageMap() const;
    virtual BOOL InitInstance() { return TRUE; }

protected:
    const char* m_appName;
};

class CPortwalkApp : public CWinApp {
public:
    CPortwalkApp() : CWinApp(nullptr) {}
    ~CPortwalkApp() override = default;
    const MessageMap* GetMessageMap() const override;
    BOOL InitInstance() override;
};

// The one instance, made when the library is loaded.
CPortwalkApp& PortwalkApp();

}  // namespace portwalk
