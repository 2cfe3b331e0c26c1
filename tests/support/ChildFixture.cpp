// A child for the harness tests: each argument is one step.
//   a=TEXT  OutputDebugStringA    w=TEXT  OutputDebugStringW
//   box=CAPTION|TEXT  MessageBoxW    sleep=MS    exit=CODE
#include <windows.h>
#include <shellapi.h>

#include <string>

// Splits its own command line with CommandLineToArgvW and skips args[0], so a quoted argument such
// as "box=First caption|First text" arrives as one step, spaces and all. Steps run in order.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        std::wstring arg = args[i];
        size_t eq = arg.find(L'=');
        // An argument without '=' becomes the whole verb with an empty value.
        std::wstring verb = arg.substr(0, eq), value = eq == std::wstring::npos ? L"" : arg.substr(eq + 1);
        if (verb == L"a") {
            // Each UTF-16 unit turns into one char, so only ASCII text arrives unchanged.
            std::string narrow(value.begin(), value.end());
            OutputDebugStringA(narrow.c_str());
        } else if (verb == L"w") {
            OutputDebugStringW(value.c_str());
        } else if (verb == L"box") {
            size_t bar = value.find(L'|');
            // The caption is what comes before the first '|' and the text what comes after.
            // "|Second" gives an empty caption. Without a '|', bar is npos and npos + 1 wraps to
            // 0, so the whole value serves as both caption and text.
            MessageBoxW(nullptr, value.substr(bar + 1).c_str(), value.substr(0, bar).c_str(), MB_OK);
        } else if (verb == L"sleep") {
            Sleep(_wtoi(value.c_str()));
        } else if (verb == L"exit") {
            // Ends at once, so later steps never run. Unknown verbs are skipped.
            return _wtoi(value.c_str());
        }
    }
    return 0;
}
