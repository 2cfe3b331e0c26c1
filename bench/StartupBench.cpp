// Start-up benchmark: the time from creating a process until its main window is visible (its
// WS_VISIBLE style, which the launcher sets when the window's construction ends) and until its
// first picture is on the screen, for the launcher and for two yardsticks (a bare window, and a
// window that starts GDI+ and decodes the launcher's background), in interleaved rounds.
//
//     startup_bench.exe [--rounds N] [--probe X,Y] [LAUNCHER ...]
//
// LAUNCHER defaults to Tapgrid.exe beside this program; give several (another build's, say) to
// compare them in the same rounds. Unix paths are taken as paths on drive Z:. A run ends when
// the screen pixel at the probe point of the window (client coordinates, default 1005,300: the
// background beside the sample's window) has the colour the background picture has there, so
// the window is mapped, painted and composed. The background comes from the first launcher's
// folder. Each round starts the programs in a rotated order; the medians and the launchers'
// ratios to the GDI+ window follow the rounds. Polling every millisecond adds up to about one.
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr double TimeLimitMs = 20000;

double NowMs()
{
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return double(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / ticksPerMs;
}

std::wstring WindowsPath(std::wstring path)
{
    if (!path.empty() && path[0] == L'/') {
        std::replace(path.begin(), path.end(), L'/', L'\\');
        path = L"Z:" + path;
    }
    return path;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return FolderOf(path);
}

struct Times {
    double visibleMs = -1;
    double pictureMs = -1;   // negative when the program ended or the time ran out
};

struct Program {
    std::string name;
    std::wstring commandLine;
    const wchar_t* windowClass;
    std::vector<double> visibleMs = {};
    std::vector<double> pictureMs = {};
    std::vector<Times> byRound = {};   // failed runs too, for the ratios within a round
    int failures = 0;
};

// The colour of the background picture at the probe point, through GDI+ as the programs see it.
bool ProbeColour(const std::wstring& picture, int x, int y, COLORREF& colour)
{
    using namespace Gdiplus;
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Ok)
        return false;
    GpBitmap* bitmap = nullptr;
    ARGB pixel = 0;
    bool read = DllExports::GdipCreateBitmapFromFile(picture.c_str(), &bitmap) == Ok &&
                DllExports::GdipBitmapGetPixel(bitmap, x, y, &pixel) == Ok;
    if (bitmap)
        DllExports::GdipDisposeImage(bitmap);
    GdiplusShutdown(token);
    colour = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    return read && (pixel >> 24) == 0xFF;
}

bool Near(COLORREF a, COLORREF b)
{
    auto within = [](int p, int q) { return std::abs(p - q) <= 2; };
    return within(GetRValue(a), GetRValue(b)) && within(GetGValue(a), GetGValue(b)) &&
           within(GetBValue(a), GetBValue(b));
}

HWND WindowOf(DWORD processId, const wchar_t* windowClass)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, windowClass, nullptr); window;
         window = FindWindowExW(nullptr, window, windowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId)
            return window;
    }
    return nullptr;
}

// The program is closed and waited for in every case.
Times TimeOneStart(const Program& program, POINT probe, COLORREF colour)
{
    std::wstring commandLine = program.commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    HDC screen = GetDC(nullptr);
    const double start = NowMs();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ReleaseDC(nullptr, screen);
        return {};
    }
    Times times;
    HWND window = nullptr;
    while (NowMs() - start < TimeLimitMs) {
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        if (!window)
            window = WindowOf(process.dwProcessId, program.windowClass);
        RECT rect;
        if (!window || !IsWindowVisible(window)) {
            Sleep(1);
            continue;
        }
        if (times.visibleMs < 0)
            times.visibleMs = NowMs() - start;
        if (GetWindowRect(window, &rect) &&
            Near(GetPixel(screen, rect.left + probe.x, rect.top + probe.y), colour)) {
            times.pictureMs = NowMs() - start;
            break;
        }
        Sleep(1);
    }
    ReleaseDC(nullptr, screen);
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return times;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int rounds = 13;
    POINT probe{1005, 300};
    std::vector<std::wstring> launchers;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, _wtoi(argv[++i]));
        else if (std::wcscmp(argv[i], L"--probe") == 0 && i + 1 < argc)
            std::swscanf(argv[++i], L"%ld,%ld", &probe.x, &probe.y);
        else
            launchers.push_back(WindowsPath(argv[i]));
    }
    if (launchers.empty())
        launchers.push_back(OwnFolder() + L"Tapgrid.exe");

    const std::wstring picture = FolderOf(launchers[0]) + L"image\\Monitor\\big_bg02_for_tuning.png";
    COLORREF colour = 0;
    if (!ProbeColour(picture, probe.x, probe.y, colour)) {
        std::fwprintf(stderr, L"startup_bench: no opaque pixel at the probe in %ls\n",
                      picture.c_str());
        return 1;
    }
    const std::wstring baseline = L"\"" + OwnFolder() + L"startup_baseline.exe\" ";
    wchar_t fill[16];
    std::swprintf(fill, std::size(fill), L"%02X%02X%02X", GetRValue(colour), GetGValue(colour),
                  GetBValue(colour));

    std::vector<Program> programs;
    programs.push_back({"bare window", baseline + L"--fill " + fill, L"TapgridStartupBaseline"});
    programs.push_back({"GDI+ window (decodes the background)", baseline + L"\"" + picture + L"\"",
                        L"TapgridStartupBaseline"});
    for (size_t i = 0; i < launchers.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "launcher %zu", i + 1);
        programs.push_back({name, L"\"" + launchers[i] + L"\"", L"TMainForm"});
        std::printf("launcher %zu: %ls\n", i + 1, launchers[i].c_str());
    }
    std::printf("probe (%ld, %ld), colour 0x%06lX; %d rounds\n", probe.x, probe.y,
                static_cast<unsigned long>(colour), rounds);

    for (int round = 0; round < rounds; ++round) {
        std::printf("round %2d:", round + 1);
        for (size_t k = 0; k < programs.size(); ++k) {
            Program& program = programs[(k + size_t(round)) % programs.size()];
            Times times = TimeOneStart(program, probe, colour);
            program.byRound.push_back(times);
            if (times.pictureMs < 0) {
                ++program.failures;
            } else {
                program.visibleMs.push_back(times.visibleMs);
                program.pictureMs.push_back(times.pictureMs);
            }
            std::printf("  %s %.0f/%.0f", program.name.c_str(), times.visibleMs, times.pictureMs);
            std::fflush(stdout);
            Sleep(300);   // let the server and the compositor settle
        }
        std::printf("\n");
    }

    std::printf("\n%-38s %8s %16s %8s %16s %6s\n", "program (ms)", "visible", "(min..max)",
                "picture", "(min..max)", "failed");
    for (const Program& program : programs) {
        auto [lowV, highV] = std::minmax_element(program.visibleMs.begin(), program.visibleMs.end());
        auto [lowP, highP] = std::minmax_element(program.pictureMs.begin(), program.pictureMs.end());
        bool none = program.pictureMs.empty();
        std::printf("%-38s %8.1f %7.1f..%-7.1f %8.1f %7.1f..%-7.1f %6d\n", program.name.c_str(),
                    Median(program.visibleMs), none ? 0 : *lowV, none ? 0 : *highV,
                    Median(program.pictureMs), none ? 0 : *lowP, none ? 0 : *highP,
                    program.failures);
    }
    // Ratios of the medians, and the median of the ratios within each round, which a slow
    // moment of the machine moves less.
    const Program& gdiplus = programs[1];
    for (size_t i = 2; i < programs.size(); ++i) {
        const Program& launcher = programs[i];
        std::vector<double> visibleRatios, pictureRatios;
        for (size_t r = 0; r < launcher.byRound.size(); ++r) {
            const Times& own = launcher.byRound[r];
            const Times& base = gdiplus.byRound[r];
            if (own.pictureMs < 0 || base.pictureMs < 0)
                continue;
            visibleRatios.push_back(own.visibleMs / base.visibleMs);
            pictureRatios.push_back(own.pictureMs / base.pictureMs);
        }
        std::printf("%s / GDI+ window: visible %.2f (target at most 1.2), first picture %.2f; "
                    "within rounds: visible %.2f, first picture %.2f\n",
                    launcher.name.c_str(), Median(launcher.visibleMs) / Median(gdiplus.visibleMs),
                    Median(launcher.pictureMs) / Median(gdiplus.pictureMs), Median(visibleRatios),
                    Median(pictureRatios));
    }
    bool failed = std::any_of(programs.begin(), programs.end(),
                              [](const Program& p) { return p.failures > 0; });
    return failed ? 1 : 0;
}
