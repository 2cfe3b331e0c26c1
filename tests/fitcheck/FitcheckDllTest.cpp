// The real Fitcheck.dll under wine: the prefix's registry, the stand-ins of the outside
// components in a temporary installer folder, and a host process per call.
#include "ChildProcess.h"
#include "TempFolder.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

using namespace testsupport;

namespace {

// Root of every key these tests write. SetUp and TearDown delete the whole tree, so each test
// starts with nothing under it.
const char* const KelvKey = "SOFTWARE\\KELV";
// The key whose values SkyLaneValues lists and SetFitcheckValue writes.
const char* const SkyLaneKey = "SOFTWARE\\KELV\\Nest Vault\\Sky-Lane!";

// Starts fitcheck_host.exe from beside the test program. Its path is quoted so that a folder with
// blanks stays one argument. workingFolder is passed to RunChild as given, even when empty.
ChildResult RunHost(const std::wstring& arguments, const std::wstring& workingFolder = {})
{
    ChildOptions options;
    options.workingFolder = workingFolder;
    return RunChild(L"\"" + BesideTestProgram(L"fitcheck_host.exe") + L"\" " + arguments, options);
}

// Splits at newlines and drops a trailing carriage return, so CRLF logs compare equal to plain
// strings. A last line without a newline is kept; an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Copies over any existing target. A failed assertion ends only this helper, so the calling test
// goes on.
void CopyBeside(const wchar_t* name, const std::wstring& to)
{
    ASSERT_TRUE(CopyFileW(BesideTestProgram(name).c_str(), to.c_str(), FALSE)) << ToUtf8(to);
}

// Appends drivers with a trailing backslash, so callers only append bare file names.
std::wstring DriversFolder()
{
    wchar_t system[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_SYSTEM, nullptr, SHGFP_TYPE_CURRENT, system), S_OK);
    return std::wstring(system) + L"\\drivers\\";
}

// The read-only attribute is cleared first because a read-only file cannot be deleted. Errors for
// copies that are not there are ignored.
void RemoveDriverCopies()
{
    for (const wchar_t* name : {L"KvInsHelp32.sys", L"KvInsHelp64.sys"}) {
        const std::wstring path = DriversFolder() + name;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
}

// Writes EXEFOLDER as a narrow REG_SZ whose size counts the terminator. PlaceAcpi points it at the
// temporary folder that holds KvAcpi.dll.
void SetExeFolder(const std::wstring& folder)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\KELV\\VELD", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr), ERROR_SUCCESS);
    const std::string text = ToUtf8(folder);
    RegSetValueExA(key, "EXEFOLDER", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(key);
}

// Creates the key path if needed and stores a four-byte REG_DWORD. This value is the stored answer
// the missing-library test varies.
void SetFitcheckValue(DWORD value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, SkyLaneKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Fitcheck", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

// The REG_DWORD values under the Sky-Lane! key, as "name=value", sorted by name.
std::vector<std::string> SkyLaneValues()
{
    std::vector<std::string> values;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SkyLaneKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    // Enumerates by index until RegEnumValueA fails, which includes the end of the list. Both
    // sizes are reset each round because the call overwrites them.
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name, type = 0, data = 0, dataSize = sizeof data;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&data), &dataSize)
            != ERROR_SUCCESS)
            break;
        // A value of another type is listed as not a DWORD, so an unexpected type shows up in the
        // comparison instead of being skipped.
        values.push_back(std::string(name) + "=" + (type == REG_DWORD ? std::to_string(data) : "not a DWORD"));
    }
    RegCloseKey(key);
    // Sorting makes the list independent of enumeration order, e.g. MB_Model, then
    // SkyLane_Support, then SkyLane_Type.
    std::sort(values.begin(), values.end());
    return values;
}

class FitcheckDllTest : public ::testing::Test {
protected:
    // Both hooks remove the KELV tree and the driver copies, so nothing leaks between tests or
    // stays in the wine prefix.
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, KelvKey);
        RemoveDriverCopies();
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, KelvKey);
        RemoveDriverCopies();
    }
};

// An installer folder F (with a blank in its name) below temp, with the stand-ins in place.
struct InstallerFolder {
    // Lays out DrvResource with both drivers, the WOLT provider file, the helper library and the
    // service installer. The two ini files hold the settings the copied programs run with, and
    // QlexResult comes from the argument.
    explicit InstallerFolder(const TempFolder& temp, int qlexResult) : F(temp / L"Setup Files")
    {
        temp.WriteFile(L"Setup Files\\DrvResource\\KvInsHelp32.sys", "driver 32");
        temp.WriteFile(L"Setup Files\\DrvResource\\KvInsHelp64.sys", "driver 64");
        temp.WriteFile(L"Setup Files\\DrvResource\\WOLT\\provider.inf", "provider");
        temp.WriteFile(L"Setup Files\\DrvResource\\KvInsHelp.ini",
                       "[KvInsHelp]\r\nQlexResult=" + std::to_string(qlexResult) + "\r\n");
        temp.WriteFile(L"Setup Files\\DrvResource\\VeldService\\veldIns.ini", "[veldIns]\r\nDelayMs=1500\r\nExitCode=7\r\n");
        CopyBeside(L"KvInsHelp.dll", F + L"\\DrvResource\\KvInsHelp.dll");
        CopyBeside(L"veldIns.exe", F + L"\\DrvResource\\VeldService\\veldIns.exe");
        // The source of one copy is read-only: its copy must still end up normal.
        SetFileAttributesW((F + L"\\DrvResource\\KvInsHelp64.sys").c_str(), FILE_ATTRIBUTE_READONLY);
        // Where an unquoted command line would lead first.
        CopyBeside(L"veldIns.exe", temp / L"Setup.exe");
    }
    // The installer folder path, without a trailing backslash; the tests append DrvResource paths
    // to it.
    std::wstring F;
};

}  // namespace

TEST_F(FitcheckDllTest, OnBeforeInstallACopiesTheDriversRunsTheLibraryThenWaitsForTheInstaller)
{
    // Each IsQlexSupported answer is tried. Only 1 adds InstallQlexProvider, while 0 and 2 expect
    // the same calls.
    for (int qlex : {0, 1, 2}) {
        SCOPED_TRACE("IsQlexSupported answers " + std::to_string(qlex));
        RemoveDriverCopies();
        // An older KvInsHelp32.sys is placed first, so the test shows that the copy replaces an
        // existing file and does not only create new ones.
        ASSERT_TRUE(CreateDirectoryW(DriversFolder().c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        HANDLE old = CreateFileW((DriversFolder() + L"KvInsHelp32.sys").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(old, INVALID_HANDLE_VALUE);
        DWORD written;
        WriteFile(old, "an older driver", 15, &written, nullptr);
        CloseHandle(old);

        TempFolder temp;
        InstallerFolder installer(temp, qlex);
        const std::string F = ToUtf8(installer.F);
        const std::wstring marker = installer.F + L"\\DrvResource\\VeldService\\veldIns.done";
        // After OnBeforeInstallA returns, the host checks the marker. A single file-exists line
        // means the hook waited for the installer instead of returning while it still ran.
        ChildResult r = RunHost(L"OnBeforeInstallA \"" + installer.F + L"\" \"" + marker + L"\"", temp.Path());
        ASSERT_TRUE(r.started);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_EQ(r.debugLines, std::vector<std::string>{"returned; file exists"}) << "waited for the installer";
        EXPECT_TRUE(r.messageBoxes.empty());

        // The helper's log must hold exactly these calls in this order, and end with the unloaded
        // line.
        std::vector<std::string> calls = {"InitInstallHelp", "InstallIoDrv " + F + "\\DrvResource\\",
                                          "IsQlexSupported"};
        if (qlex == 1) calls.push_back("InstallQlexProvider " + F + "\\DrvResource\\WOLT\\");
        calls.push_back("UninitInstallHelp");
        calls.push_back("unloaded");
        EXPECT_EQ(Lines(temp.ReadFile(L"Setup Files\\DrvResource\\KvInsHelp.log")), calls);

        // The installer must see its quoted path with -I, start minimised and share the host's
        // working folder, which RunHost set to temp.
        EXPECT_EQ(Lines(temp.ReadFile(L"Setup Files\\DrvResource\\VeldService\\veldIns.log")),
                  (std::vector<std::string>{
                      "command line: \"" + F + "\\DrvResource\\VeldService\\veldIns.exe\" -I",
                      "module: " + F + "\\DrvResource\\VeldService\\veldIns.exe",
                      "show window: yes " + std::to_string(SW_SHOWMINIMIZED),
                      "folder: " + ToUtf8(temp.Path())}));
        // Setup.exe sits in temp, where an unquoted path with a blank would resolve first; its log
        // must not appear.
        EXPECT_FALSE(temp.Exists(L"Setup.log")) << "the unquoted path's decoy ran";

        // Both copies must hold the new content. KvInsHelp64.sys also shows that the read-only
        // attribute of its source was not carried over.
        for (const auto& [name, content] : {std::pair{L"KvInsHelp32.sys", "driver 32"},
                                            std::pair{L"KvInsHelp64.sys", "driver 64"}}) {
            SCOPED_TRACE(ToUtf8(name));
            const std::wstring copy = DriversFolder() + name;
            EXPECT_EQ(testsupport::ReadWholeFile(copy), content);
            // Wine reports a plain file as archive; normal means none of these is left.
            const DWORD attributes = GetFileAttributesW(copy.c_str());
            ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
        }
    }
}

// A complete installer folder sits beside the folder passed in. Even so, the helper, the installer
// and the drivers folder must stay untouched.
TEST_F(FitcheckDllTest, OnBeforeInstallAWithoutDrvResourceDoesNothing)
{
    TempFolder temp;
    InstallerFolder installer(temp, 1);
    const std::wstring elsewhere = temp / L"Elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ChildResult r = RunHost(L"OnBeforeInstallA \"" + elsewhere + L"\"", temp.Path());
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_FALSE(temp.Exists(L"Setup Files\\DrvResource\\KvInsHelp.log"));
    EXPECT_FALSE(temp.Exists(L"Setup Files\\DrvResource\\VeldService\\veldIns.log"));
    // SetUp removed every copy, so invalid attributes here mean no copy was made.
    EXPECT_EQ(GetFileAttributesW((DriversFolder() + L"KvInsHelp32.sys").c_str()), INVALID_FILE_ATTRIBUTES);
}

namespace {

// EXEFOLDER pointing at a temporary folder with the KvAcpi stand-in: the item in group 2 of 3.
void PlaceAcpi(const TempFolder& temp, DWORD itemValue)
{
    // KvAcpi.dll and its ini go straight into temp, and ItemValue sets what the feature item
    // answers.
    CopyBeside(L"KvAcpi.dll", temp / L"KvAcpi.dll");
    temp.WriteFile(L"KvAcpi.ini", "[KvAcpi]\r\nGroupCount=3\r\nFeatureGroup=2\r\nItemValue=" +
                                      std::to_string(itemValue) + "\r\n");
    SetExeFolder(temp.Path());
}

// Keeps only the ACPI call lines and any line marked UNEXPECTED, so other log lines cannot change
// the expected sequence.
std::vector<std::string> AcpiCalls(const TempFolder& temp)
{
    std::vector<std::string> calls;
    for (const std::string& line : Lines(temp.ReadFile(L"KvAcpi.log")))
        if (line.rfind("AcpiInit", 0) == 0 || line.rfind("AcpiGGrp", 0) == 0 ||
            line.rfind("AcpiCallMethod", 0) == 0 || line.rfind("AcpiGetItem", 0) == 0 ||
            line.find("UNEXPECTED") != std::string::npos)
            calls.push_back(line);
    return calls;
}

}  // namespace

TEST_F(FitcheckDllTest, FitcheckFarLaneRecordsWhatTheFeatureItemSays)
{
    // value is the item's answer, answer is the expected exit code, and values are the Sky-Lane!
    // DWORDs expected afterwards.
    struct Case { DWORD value; DWORD answer; std::vector<std::string> values; };
    // Item 1 records only SkyLane_Type=1 and answers 0. Item 5 records the model, support 105 and
    // the type, and answers 1. Item 4 writes nothing and answers 0.
    const Case cases[] = {
        {1, 0, {"SkyLane_Type=1"}},
        {5, 1, {"MB_Model=2", "SkyLane_Support=105", "SkyLane_Type=1"}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("item value " + std::to_string(c.value));
        // Clearing the tree also removes EXEFOLDER, so PlaceAcpi writes it again for each new temp
        // folder.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, KelvKey);
        TempFolder temp;
        PlaceAcpi(temp, c.value);
        ChildResult r = RunHost(L"FitcheckFarLane");
        ASSERT_TRUE(r.started);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.answer);
        EXPECT_EQ(SkyLaneValues(), c.values);
        EXPECT_TRUE(r.debugLines.empty());
        EXPECT_TRUE(r.messageBoxes.empty());
        // The call sequence is the same for every item value: init, the group query, one method
        // call each for groups 1 and 2, then the item read.
        EXPECT_EQ(AcpiCalls(temp), (std::vector<std::string>{
            "AcpiInit", "AcpiGGrp selector=0 size=4096", "AcpiCallMethod group=1 size=4096",
            "AcpiCallMethod group=2 size=4096", "AcpiGetItem item=0x7000e value=0"}));
    }
}

TEST_F(FitcheckDllTest, FitcheckWritesItsStepsToTheDebugger)
{
    // Wine lists no network adapters: no known module, so the board is not even asked.
    TempFolder temp;
    PlaceAcpi(temp, 5);
    ChildResult r = RunHost(L"Fitcheck");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.debugLines, std::vector<std::string>{"GetWiFiType : 0"});
    EXPECT_TRUE(r.messageBoxes.empty());
    EXPECT_TRUE(SkyLaneValues().empty());
    EXPECT_TRUE(AcpiCalls(temp).empty());

    // GetWiFiType and IsZ77WiFi called on their own also answer 0, with no adapters to search.
    r = RunHost(L"GetWiFiType");
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_TRUE(r.messageBoxes.empty());
    r = RunHost(L"IsZ77WiFi");
    EXPECT_EQ(r.exitCode, 0u);
}

TEST_F(FitcheckDllTest, GetSupportedTypeRunsTheChecksInOrder)
{
    TempFolder temp;
    PlaceAcpi(temp, 5);
    ChildResult r = RunHost(L"GetSupportedType");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 2u);   // Fitcheck fails without a module; Far-Lane! passes
    EXPECT_EQ(r.debugLines, std::vector<std::string>{"GetWiFiType : 0"});
    // These values equal those of item 5 in the far-lane test, so GetSupportedType went on to that
    // check after Fitcheck failed.
    EXPECT_EQ(SkyLaneValues(), (std::vector<std::string>{"MB_Model=2", "SkyLane_Support=105", "SkyLane_Type=1"}));
}

TEST_F(FitcheckDllTest, AMissingAcpiLibraryShowsOneMessageAndTheStoredValueDecides)
{
    struct Case { std::optional<DWORD> stored; DWORD answer; };
    // Without KvAcpi.dll, exactly one message appears and the stored Fitcheck value decides: 1
    // answers 1, while 2 or no value answers 0.
    for (const Case& c : {Case{1, 1}, Case{2, 0}, Case{std::nullopt, 0}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, KelvKey);
        TempFolder temp;   // no KvAcpi.dll in it
        // EXEFOLDER points at the empty temp folder, so the library is looked for there and not
        // found.
        SetExeFolder(temp.Path());
        if (c.stored) SetFitcheckValue(*c.stored);
        ChildResult r = RunHost(L"GetSupportedType");
        ASSERT_TRUE(r.started);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.answer);
        EXPECT_EQ(r.messageBoxes, (std::vector<MessageBoxSeen>{{L"", L"Can not load kvacpi.dll"}}));
    }
}
