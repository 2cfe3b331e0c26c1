/*
 * Checks how the launcher loads its main application and how it reads an application's setup
 * files. The loading tests build a temporary launcher folder and run apploader_probe.exe in it as
 * a child process. They parse the probe's debugger lines into entries that describe the launcher's
 * map of records. They also read SamplerLog.txt, the log in which Sampler.dll lists every command
 * it received and what it saw in the record at that moment. The ReadAppInfoTest cases write setup
 * files into a temporary folder and call ReadAppInfo on an AppInfo whose bytes are filled
 * beforehand, so any field left unwritten shows up.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LogFile.h"
#include "TempFolder.h"
#include "launcher/Apploader.h"

using testsupport::BesideTestProgram;
using testsupport::RunChild;
using testsupport::TempFolder;

namespace {

// A launcher folder: the loader probe with its "AppSetup.ini", the sample application in the
// folder App\ with its own setup file and its plan "Sampler.ini".
class LauncherFolder {
public:
    // The probe sits at the root and the library under App\. The launcher setup names App as the
    // application folder and Sampler.dll as its library. The application setup gives AppID 0x1F,
    // which the tests expect to see as key 31.
    LauncherFolder()
    {
        Copy(L"apploader_probe.exe", m_root / L"apploader_probe.exe");
        Copy(L"Sampler.dll", m_root / L"App\\Sampler.dll");
        WriteLauncherSetup("Name=App\r\nMainDll=Sampler.dll\r\n");
        WriteAppSetup("Name=TestApp\r\nAppID=0x1F\r\nDisplayName=Sky-Lane!\r\n");
        // Even an empty plan is written, so the library always finds its section with Log=1.
        WritePlan("");
    }

    void WriteLauncherSetup(const std::string& keys) { Write(L"AppSetup.ini", keys); }
    void WriteAppSetup(const std::string& keys) { Write(L"App\\AppSetup.ini", keys); }
    void WritePlan(const std::string& keys)
    {
        // Every plan begins with Log=1, and the test's own keys follow in the same [Sampler]
        // section.
        m_root.WriteFile(L"App\\Sampler.ini", "[Sampler]\r\nLog=1\r\n" + keys);
    }
    void Copy(const wchar_t* name, const std::wstring& target)
    {
        // Writing an empty file at the target's path relative to the root creates its folders.
        // CopyFileW is then called with FALSE, which allows it to overwrite that file. The substr
        // removes the root path and its backslash, so the target must lie inside the root.
        m_root.WriteFile(target.substr(m_root.Path().size() + 1), "");   // makes the folders
        ASSERT_TRUE(CopyFileW(BesideTestProgram(name).c_str(), target.c_str(), FALSE));
    }

    // The probe's debugger lines.
    std::vector<LogEntry> Run(const std::wstring& arguments = L"")
    {
        // The debugger lines are parsed in the order the probe wrote them. The start and timeout
        // checks only record failures, so a caller still gets whatever lines there are.
        auto result = RunChild(L"\"" + (m_root / L"apploader_probe.exe") + L"\" " + arguments);
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        std::vector<LogEntry> lines;
        for (const std::string& line : result.debugLines)
            lines.push_back(ParseLogLine(line));
        return lines;
    }

    std::vector<LogEntry> SampleLog() const
    {
        return ParseLog(m_root.ReadFile(L"App\\SamplerLog.txt"));
    }
    // Lets a test show that the library never ran, since the library writes this file only when it
    // does run.
    bool HasSampleLog() const { return m_root.Exists(L"App\\SamplerLog.txt"); }
    const TempFolder& Root() const { return m_root; }

private:
    void Write(const std::wstring& file, const std::string& keys)
    {
        // Both setup files use the same [Setup] section.
        m_root.WriteFile(file, "[Setup]\r\n" + keys);
    }

    TempFolder m_root;
};

// Returns the codes in log order, which is the order in which the library received the commands.
std::vector<uint64_t> CommandCodes(const std::vector<LogEntry>& log)
{
    std::vector<uint64_t> codes;
    for (const LogEntry& entry : EntriesOf(log, "command"))
        codes.push_back(entry.Number("code"));
    return codes;
}

// Records a failure unless exactly one record entry was reported. When there is none, it returns
// an empty entry, so later checks fail instead of reading past the end.
LogEntry OnlyEntry(const std::vector<LogEntry>& probe)
{
    auto entries = EntriesOf(probe, "entry");
    EXPECT_EQ(entries.size(), 1u);
    return entries.empty() ? LogEntry{} : entries[0];
}

}  // namespace

TEST(LoadMainAppTest, SendsTheLoadCommandsInOrderWithTheFieldsOfTheRecord)
{
    LauncherFolder folder;
    folder.WritePlan("ItemCount=3\r\nLayoutMode=5\r\nStartupValue=9\r\n");
    LogEntry entry = OnlyEntry(folder.Run());
    auto log = folder.SampleLog();

    // 0x20008 appears twice because the plan's ItemCount is non-zero, as the next test shows case
    // by case.
    ASSERT_EQ(CommandCodes(log),
              (std::vector<uint64_t>{0x20015, 0x20010, 0x20006, 0x20008, 0x20008, 0x2000b}));
    auto commands = EntriesOf(log, "command");
    uint64_t record = entry.Number("record");
    ASSERT_NE(record, 0u);
    // The first command is given a pointer to the record's StartupValue field, which is still 0 at
    // that point.
    EXPECT_EQ(commands[0].Number("data"), record + offsetof(_AppData, StartupValue));
    EXPECT_EQ(commands[0].Number("value"), 0u);
    EXPECT_EQ(commands[1].Number("data"), record);
    EXPECT_EQ(commands[1].Number("LayoutMode"), 0u);     // as the library found it
    // The library wrote 9 through the pointer it received with 0x20015, and the record shows that
    // value by the next command.
    EXPECT_EQ(commands[1].Number("StartupValue"), 9u);   // written through 0x20015's pointer
    EXPECT_EQ(commands[1].Text("ownCommand"), "1");
    EXPECT_EQ(commands[1].Text("ownModule"), "1");
    EXPECT_EQ(commands[1].Number("Windows"), 0u);
    EXPECT_EQ(commands[1].Number("Info"), 0u);           // the setup files come after 0x20010
    EXPECT_EQ(commands[2].Number("data"), record + offsetof(_AppData, Buffer20006));
    EXPECT_NE(commands[2].Number("Info"), 0u);
    // The block the library was given is the same Buffer20006 that the launcher keeps in its
    // entry.
    EXPECT_EQ(commands[2].Number("block"), entry.Number("Buffer20006"));
    EXPECT_EQ(commands[2].Text("first"), "0");
    for (int i : {3, 4})
        EXPECT_EQ(commands[i].Number("data"), record + offsetof(_AppData, ItemList));
    // The first 0x20008 carries a count of 0 and no item list. The second carries the count of 3
    // together with an allocated list.
    EXPECT_EQ(commands[3].Text("Count"), "0");
    EXPECT_EQ(commands[3].Number("Items"), 0u);
    EXPECT_EQ(commands[4].Text("Count"), "3");
    EXPECT_NE(commands[4].Number("Items"), 0u);
    EXPECT_EQ(commands[4].Text("wrote"), "60");
    EXPECT_EQ(commands[5].Number("data"), record + offsetof(_AppData, Buffer2000b));
    EXPECT_EQ(commands[5].Number("block"), entry.Number("Buffer2000b"));
    EXPECT_EQ(commands[5].Text("first"), "0");

    // What the launcher holds afterwards.
    EXPECT_EQ(entry.Text("key"), "31");
    EXPECT_EQ(entry.Text("LayoutMode"), "5");   // set during 0x20010 and read back
    EXPECT_EQ(entry.Text("StartupValue"), "9");
    EXPECT_EQ(entry.Text("Started"), "0");
    EXPECT_NE(entry.Number("Module"), 0u);
    EXPECT_NE(entry.Number("Command"), 0u);
    EXPECT_EQ(entry.Number("Windows"), 0u);
    EXPECT_EQ(entry.Text("ItemCount"), "3");
    // The launcher keeps the same item list that the second 0x20008 received.
    EXPECT_EQ(entry.Number("Items"), commands[4].Number("Items"));
    // The hook and idle fields are still unset once loading is done.
    EXPECT_EQ(entry.Number("HookCode"), 0u);
    EXPECT_EQ(entry.Number("HookData"), 0u);
    EXPECT_EQ(entry.Number("IdleProc"), 0u);
    EXPECT_EQ(entry.Text("DisplayName"), "Sky-Lane!");
}

TEST(LoadMainAppTest, SecondItemListCallOnlyForACountWhoseItemsFitIn32Bits)
{
    struct Case { const char* name; const char* count; size_t itemListCalls; uint64_t items; };
    const Case cases[] = {
        {"no items",                  "0",          1, 0},
        {"some items",                "2",          2, 1},
        {"size overflows 32 bits",    "0x0CCCCCCD", 1, 0},
        {"largest count",             "0xFFFFFFFF", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherFolder folder;
        folder.WritePlan(std::string("ItemCount=") + c.count + "\r\n");
        LogEntry entry = OnlyEntry(folder.Run());
        auto codes = CommandCodes(folder.SampleLog());
        std::vector<uint64_t> expected = {0x20015, 0x20010, 0x20006};
        expected.insert(expected.end(), c.itemListCalls, 0x20008);
        expected.push_back(0x2000b);
        EXPECT_EQ(codes, expected);
        // stoull with base 0 accepts the 0x prefix, which matches how the plan writes its counts.
        EXPECT_EQ(entry.Number("ItemCount"), std::stoull(c.count, nullptr, 0));
        // Items is set exactly when the second 0x20008 was sent.
        EXPECT_EQ(entry.Number("Items") != 0, c.items != 0);
    }
}

TEST(LoadMainAppTest, RegistersTheRecordUnderTheAppIdOfTheApplicationsSetupFile)
{
    struct Case { const char* name; const char* appId; const char* key; };
    const Case cases[] = {
        {"hexadecimal", "0x1F", "31"},
        {"decimal",     "31",   "31"},
        {"upper-case X prefix and digits", "0X2A", "42"},
        {"not a number", "x1", "0"},
        {"all bits", "0xFFFFFFFF", "4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherFolder folder;
        folder.WriteAppSetup(std::string("Name=TestApp\r\nAppID=") + c.appId + "\r\n");
        LogEntry entry = OnlyEntry(folder.Run());
        EXPECT_EQ(entry.Text("key"), c.key);
        // A sentinel of 0 marks a record newly made by this load, while records planted by the
        // probe's prefill carry 1.
        EXPECT_EQ(entry.Text("sentinel"), "0");
        // These setups have no DisplayName, so it falls back to Name.
        EXPECT_EQ(entry.Text("DisplayName"), "TestApp");
    }
}

TEST(LoadMainAppTest, KeyAlreadyInTheMapKeepsItsRecordThoughTheLibraryWasLoaded)
{
    LauncherFolder folder;
    // prefill=31 plants a record under the key that the application is about to use.
    auto probe = folder.Run(L"prefill=31");
    auto entries = EntriesOf(probe, "entry");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Text("key"), "31");
    EXPECT_EQ(entries[0].Text("sentinel"), "1");
    // The library still ran its full sequence, yet the planted record was kept. The plan has no
    // ItemCount, so 0x20008 is sent only once.
    EXPECT_EQ(CommandCodes(folder.SampleLog()),
              (std::vector<uint64_t>{0x20015, 0x20010, 0x20006, 0x20008, 0x2000b}));
}

TEST(LoadMainAppTest, OtherKeyInTheMapStaysBesideTheNewRecord)
{
    LauncherFolder folder;
    auto entries = EntriesOf(folder.Run(L"prefill=7"), "entry");
    // Key 7 does not collide with 31, so both records remain.
    ASSERT_EQ(entries.size(), 2u);   // in ascending key order
    EXPECT_EQ(entries[0].Text("key"), "7");
    EXPECT_EQ(entries[0].Text("sentinel"), "1");
    EXPECT_EQ(entries[1].Text("key"), "31");
    EXPECT_EQ(entries[1].Text("sentinel"), "0");
}

TEST(LoadMainAppTest, LibraryThatCannotBeBoundGetsNothingAndIsNotKept)
{
    struct Case { const char* name; const char* launcherSetup; bool writeSetup; };
    const Case cases[] = {
        {"missing library",      "Name=App\r\nMainDll=Missing.dll\r\n", true},
        {"empty MainDll",        "Name=App\r\n", true},
        {"no launcher setup",    "", false},
        {"library without Command", "Name=App\r\nMainDll=NoCommand.dll\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherFolder folder;
        // NoCommand.dll is copied in every case, so only the setup differs between them. The
        // loaded= argument makes the probe report afterwards whether that library is still loaded.
        folder.Copy(L"NoCommand.dll", folder.Root() / L"App\\NoCommand.dll");
        if (c.writeSetup)
            folder.WriteLauncherSetup(c.launcherSetup);
        else
            DeleteFileW((folder.Root() / L"AppSetup.ini").c_str());
        auto probe = folder.Run(L"loaded=NoCommand.dll");
        ASSERT_EQ(EntriesOf(probe, "map").size(), 1u);
        EXPECT_EQ(EntriesOf(probe, "map")[0].Text("entries"), "0");
        EXPECT_TRUE(EntriesOf(probe, "entry").empty());
        // Whatever went wrong, the map gets no record and the sample library never runs.
        EXPECT_FALSE(folder.HasSampleLog());
        ASSERT_EQ(EntriesOf(probe, "library").size(), 1u);
        // A library that loaded but had no Command is not kept loaded either.
        EXPECT_EQ(EntriesOf(probe, "library")[0].Text("loaded"), "0");
    }
}

TEST(LoadMainAppTest, SampleInTheLauncherFolderItselfIsReachedThroughAnEmptyName)
{
    LauncherFolder folder;
    folder.Copy(L"Sampler.dll", folder.Root() / L"Sampler.dll");
    folder.Root().WriteFile(L"Sampler.ini", "[Sampler]\r\nLog=1\r\n");
    // The application's setup file is then the launcher's own.
    folder.WriteLauncherSetup("MainDll=Sampler.dll\r\nAppID=12\r\n");
    // The setup has no Name key, so the application folder is the launcher folder itself: the log
    // is written at the root, and the key comes from the launcher's own AppID.
    LogEntry entry = OnlyEntry(folder.Run());
    EXPECT_EQ(entry.Text("key"), "12");
    // The plan has no ItemCount, so the sequence has five commands, with a single 0x20008.
    EXPECT_EQ(CommandCodes(ParseLog(folder.Root().ReadFile(L"SamplerLog.txt"))).size(), 5u);
    EXPECT_FALSE(folder.HasSampleLog());
}

// Without a launcher folder the library path would be relative, and the DLL search would find
// App\Sampler.dll in the working folder. Nothing may be loaded.
TEST(LoadMainAppTest, EmptyLauncherFolderLoadsNoLibrary)
{
    wchar_t windowsDir[MAX_PATH];
    GetWindowsDirectoryW(windowsDir, MAX_PATH);
    // A profile file named without a full path is looked up in the Windows folder. So this is
    // where the loader's setup path ends up when the launcher folder is empty.
    std::wstring relativeSetup = std::wstring(windowsDir) + L"\\AppSetup.ini";
    // Refuses to run if such a file already exists, so the cleanup below never deletes another
    // program's file.
    ASSERT_EQ(GetFileAttributesW(relativeSetup.c_str()), INVALID_FILE_ATTRIBUTES)
        << "a setup file of someone else's is in the Windows folder";
    ASSERT_TRUE(WritePrivateProfileStringW(L"Setup", L"Name", L"App", relativeSetup.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Setup", L"MainDll", L"Sampler.dll",
                                           relativeSetup.c_str()));
    // Deletes the planted file however the test ends, including a failed ASSERT further down.
    struct Remove {
        std::wstring path;
        ~Remove() { DeleteFileW(path.c_str()); }
    } remove{relativeSetup};

    LauncherFolder folder;
    testsupport::ChildOptions options;
    options.workingFolder = folder.Root().Path();
    // nodir runs the probe without a launcher folder. The working folder holds App\Sampler.dll, so
    // a relative load would succeed there; the probe must report only an empty map.
    auto result = RunChild(L"\"" + (folder.Root() / L"apploader_probe.exe") + L"\" nodir", options);
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.debugLines.size(), 1u);
    EXPECT_EQ(result.debugLines[0], "map entries=0");
    EXPECT_FALSE(folder.HasSampleLog());
}

namespace {

// An application folder with its two setup files; Folder() ends with a backslash, so the
// loader's paths to the files hold two backslashes in a row.
class AppFolder {
public:
    // The loader adds its own backslash when it joins names to this folder, so its paths hold two
    // backslashes in a row.
    std::wstring Folder() const { return m_root.Path() + L"\\"; }
    void WriteSetup(const std::string& keys)
    {
        m_root.WriteFile(L"AppSetup.ini", "[Setup]\r\n" + keys);
    }
    void WriteSubSetup(const std::string& keys)
    {
        m_root.WriteFile(L"SubAppSetup.ini", "[Setup]\r\n" + keys);
    }
    // Passes the application folder itself as the install folder.
    std::unique_ptr<AppInfo> Read() const { return ReadWith(Folder()); }
    std::unique_ptr<AppInfo> ReadWith(const std::wstring& installDir) const
    {
        auto info = std::make_unique<AppInfo>();
        // Bytes of 0x5C are written over the whole structure before reading, so any field that
        // ReadAppInfo leaves unwritten keeps them and fails the checks below.
        FillWithGarbage(*info);
        ReadAppInfo(info.get(), Folder(), installDir);
        return info;
    }

private:
    static void FillWithGarbage(AppInfo& info)   // every field must be written
    {
        memset(&info, 0x5C, sizeof info);
    }

    TempFolder m_root;
};

}  // namespace

TEST(ReadAppInfoTest, NumbersAreDecimalOrHexAsTheirKeySaysAndOtherwiseZero)
{
    // The field is a pointer to member, so one table covers every numeric field of AppInfo.
    struct Case { const char* name; const char* line; int32_t AppInfo::*field; int32_t expected; };
    const Case cases[] = {
        {"AppID hex",                "AppID=0x1F",         &AppInfo::AppID, 31},
        {"AppID decimal",            "AppID=31",           &AppInfo::AppID, 31},
        {"AppID missing",            "",                   &AppInfo::AppID, 0},
        {"AppID not a number",       "AppID=abc",          &AppInfo::AppID, 0},
        {"AppID stops at a letter",  "AppID=12ab",         &AppInfo::AppID, 12},
        {"AppID negative",           "AppID=-5",           &AppInfo::AppID, -5},
        {"AppID hex digits only",    "AppID=1F",           &AppInfo::AppID, 1},
        {"GroupID hex",              "GroupID=0x10",       &AppInfo::GroupID, 16},
        {"SubGroupID hex",           "SubGroupID=0X0a",    &AppInfo::SubGroupID, 10},
        {"Order decimal",            "Order=12",           &AppInfo::Order, 12},
        {"BarItem decimal only",     "BarItem=0x10",       &AppInfo::BarItem, 0},
        {"BarItem decimal",          "BarItem=10",         &AppInfo::BarItem, 10},
        {"StartType missing",        "",                   &AppInfo::StartType, 0},
        {"StartType decimal",        "StartType=2",        &AppInfo::StartType, 2},
        {"IsLattice missing",        "",                   &AppInfo::IsLattice, 0},
        {"IsLattice",                "IsLattice=1",        &AppInfo::IsLattice, 1},
        {"IsHideInAppStatus",        "IsHideInAppStatus=3", &AppInfo::IsHideInAppStatus, 3},
        {"Appendable not a number",  "Appendable=yes",     &AppInfo::Appendable, 0},
        {"NextReplace",              "NextReplace=4",      &AppInfo::NextReplace, 4},
        {"NextReplace hex is 0",     "NextReplace=0x4",    &AppInfo::NextReplace, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder folder;
        folder.WriteSetup(std::string(c.line) + "\r\n");
        EXPECT_EQ(folder.Read().get()->*c.field, c.expected);
    }
}

TEST(ReadAppInfoTest, MissingFilesGiveEmptyTextsAndZeros)
{
    AppFolder folder;
    auto info = folder.Read();
    for (const wchar_t* text : {info->Name, info->DisplayName, info->Version, info->SubTitle,
                                info->FileExt})
        EXPECT_STREQ(text, L"");
    for (int32_t number : {info->AppID, info->GroupID, info->SubGroupID, info->Order,
                           info->BarItem, info->StartType, info->IsLattice, info->Appendable,
                           info->IsHideInAppStatus, info->NextReplace})
        EXPECT_EQ(number, 0);
    EXPECT_EQ(info->HasAppIcon, 0);
    // With no files present, AppIcon is the bare folder, while BarIcon adds its own backslash to
    // it.
    EXPECT_EQ(info->AppIcon, folder.Folder());
    EXPECT_EQ(info->BarIcon, folder.Folder() + L"\\");
    // InstallDir is taken from the argument, not from any file.
    EXPECT_EQ(info->InstallDir, folder.Folder());
}

TEST(ReadAppInfoTest, TextsAreReadThroughThePathsWithTwoBackslashes)
{
    AppFolder folder;
    folder.WriteSetup("Name=TestApp\r\nDisplayName=Sky-Lane!\r\nVersion=1.2.3\r\n");
    folder.WriteSubSetup("SubTitle=Relay\r\n");
    auto info = folder.Read();
    EXPECT_STREQ(info->Name, L"TestApp");
    EXPECT_STREQ(info->DisplayName, L"Sky-Lane!");
    EXPECT_STREQ(info->Version, L"1.2.3");
    EXPECT_STREQ(info->SubTitle, L"Relay");
}

TEST(ReadAppInfoTest, DisplayNameDefaultsToName)
{
    AppFolder folder;
    folder.WriteSetup("Name=Far-Lane!\r\n");
    EXPECT_STREQ(folder.Read()->DisplayName, L"Far-Lane!");
}

TEST(ReadAppInfoTest, IconsAreJoinedToTheFolderAndAppIconSetsHasAppIcon)
{
    AppFolder folder;
    folder.WriteSetup("BarIcon=bar.png\r\nAppIcon=icon.png\r\n");
    auto info = folder.Read();
    // BarIcon is joined to the folder with an extra backslash, while AppIcon is appended directly.
    EXPECT_EQ(info->BarIcon, folder.Folder() + L"\\bar.png");   // two backslashes
    EXPECT_EQ(info->AppIcon, folder.Folder() + L"icon.png");
    EXPECT_EQ(info->HasAppIcon, 1);

    // Rewrites the setup file, so only the empty AppIcon is left. An empty value clears HasAppIcon
    // and leaves AppIcon as the bare folder.
    folder.WriteSetup("AppIcon=\r\n");
    info = folder.Read();
    EXPECT_EQ(info->HasAppIcon, 0);
    EXPECT_EQ(info->AppIcon, folder.Folder());
}

TEST(ReadAppInfoTest, FileExtIsUpperCasedInItsLettersOnly)
{
    AppFolder folder;
    folder.WriteSetup("FileExt=png;jpg;7z_x\r\n");
    // Letters are upper-cased, while digits, the underscore and the semicolons stay as they are.
    EXPECT_STREQ(folder.Read()->FileExt, L"PNG;JPG;7Z_X");
}

TEST(ReadAppInfoTest, LongTextsAndJoinedPathsAreCutTo255Characters)
{
    AppFolder folder;
    std::string longValue(300, 'n');
    folder.WriteSetup("Name=" + longValue + "\r\nBarIcon=" + longValue + "\r\nAppIcon=" +
                      longValue + "\r\nFileExt=" + longValue + "\r\n");
    std::wstring longInstallDir(400, L'd');
    // The 400-character install folder is cut to 255 characters, just like the long texts.
    auto info = folder.ReadWith(longInstallDir);
    EXPECT_EQ(std::wstring(info->Name), std::wstring(255, L'n'));
    EXPECT_EQ(std::wstring(info->DisplayName), std::wstring(255, L'n'));
    EXPECT_EQ(std::wstring(info->FileExt), std::wstring(255, L'N'));
    EXPECT_EQ(std::wstring(info->InstallDir), std::wstring(255, L'd'));
    // the values are read up to 259 characters before they are joined
    std::wstring barIcon = folder.Folder() + L"\\" + std::wstring(259, L'n');
    // Cutting happens after joining, so the folder's own length counts against the 255 characters.
    EXPECT_EQ(std::wstring(info->BarIcon), barIcon.substr(0, 255));
    std::wstring appIcon = folder.Folder() + std::wstring(259, L'n');
    EXPECT_EQ(std::wstring(info->AppIcon), appIcon.substr(0, 255));
    EXPECT_EQ(info->HasAppIcon, 1);
}

// The demo beside the launcher shows its application only when the launcher's AppID is the
// application's own.
TEST(LoadMainAppTest, DemoSetupRegistersTheApplicationTheLauncherShows)
{
    // Runs the probe beside the test program with the setup files that sit next to it. The key it
    // reports must equal that AppID, parsed with base 0 so that both hexadecimal and decimal forms
    // work.
    auto result = RunChild(L"\"" + BesideTestProgram(L"apploader_probe.exe") + L"\"");
    ASSERT_TRUE(result.started);
    std::vector<LogEntry> probe;
    for (const std::string& line : result.debugLines)
        probe.push_back(ParseLogLine(line));
    LogEntry entry = OnlyEntry(probe);
    EXPECT_EQ(entry.Text("DisplayName"), "Far-Lane!");

    wchar_t appId[32] = {};
    GetPrivateProfileStringW(L"Setup", L"AppID", L"", appId, 32,
                             BesideTestProgram(L"AppSetup.ini").c_str());
    EXPECT_EQ(entry.Number("key"), std::stoull(testsupport::ToUtf8(appId), nullptr, 0));
}
