#include <gtest/gtest.h>

#include <windows.h>

#include "ChildProcess.h"
#include "LogFile.h"
#include "TempFolder.h"
#include "launcher/ModulePaths.h"

using testsupport::BesideTestProgram;
using testsupport::FromUtf8;
using testsupport::RunChild;
using testsupport::TempFolder;

TEST(ModulePathsTest, ExtractDirAndDriveCutAtTheLastBackslashOrTheFirstColon)
{
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* dir;
        const wchar_t* drive;
    };
    const Case cases[] = {
        {"full path",            L"C:\\a\\b.exe",   L"C:\\a\\",  L"C:"},
        {"folder only",          L"C:\\a\\",        L"C:\\a\\",  L"C:"},
        {"drive and file",       L"C:b.exe",        L"C:",       L"C:"},
        {"drive only",           L"C:",             L"C:",       L"C:"},
        {"bare file",            L"b.exe",          L"",         L""},
        {"empty",                L"",               L"",         L""},
        {"relative folder",      L"a\\b.exe",       L"a\\",      L""},
        {"first colon wins",     L"x:y:z",          L"x:",       L"x:"},
        {"stream after folder",  L"C:\\a\\b:s",     L"C:\\a\\",  L"C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractDir(c.path), c.dir);
        EXPECT_EQ(ExtractDrive(c.path), c.drive);
    }
}

TEST(ModulePathsTest, ModulePathOfThisProgramGivesItsFolderAndImageFolder)
{
    std::wstring path = BesideTestProgram(L"launcher_tests.exe");
    EXPECT_EQ(_wcsicmp(GetModulePath().c_str(), path.c_str()), 0);
    std::wstring dir = path.substr(0, path.rfind(L'\\') + 1);
    EXPECT_EQ(_wcsicmp(GetModuleDir().c_str(), dir.c_str()), 0);
    EXPECT_EQ(_wcsicmp(GetImageDir().c_str(), (dir + L"image\\").c_str()), 0);
}

// The probe copied to a folder whose name makes its full path exactly pathLength units long.
TEST(ModulePathsTest, ModulePathIsReadWholeAtEveryLengthAroundTheBufferSizes)
{
    const wchar_t probeName[] = L"module_path_probe.exe";
    for (size_t pathLength : {127u, 128u, 129u, 200u, 256u, 259u}) {
        SCOPED_TRACE(pathLength);
        TempFolder root;
        size_t fixed = root.Path().size() + 1 + 1 + wcslen(probeName);   // two separators
        ASSERT_LT(fixed, pathLength);
        std::wstring folder = root / std::wstring(pathLength - fixed, L'p');
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        std::wstring probe = folder + L"\\" + probeName;
        ASSERT_EQ(probe.size(), pathLength);
        ASSERT_TRUE(CopyFileW(BesideTestProgram(probeName).c_str(), probe.c_str(), FALSE));

        auto result = RunChild(L"\"" + probe + L"\"");
        ASSERT_TRUE(result.started);
        ASSERT_EQ(result.debugLines.size(), 3u);
        EXPECT_EQ(FromUtf8(result.debugLines[0]), L"path=" + probe);
        EXPECT_EQ(FromUtf8(result.debugLines[1]), L"dir=" + folder + L"\\");
        EXPECT_EQ(FromUtf8(result.debugLines[2]), L"image=" + folder + L"\\image\\");
    }
}
