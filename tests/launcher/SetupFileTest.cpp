#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "launcher/SetupFile.h"

using testsupport::TempFolder;

namespace {

// What the platform's profile function leaves in a buffer of size units.
std::wstring PlatformAnswer(const std::wstring& path, const wchar_t* key, const wchar_t* fallback,
                            DWORD size)
{
    std::vector<wchar_t> buffer(size + 1, L'#');
    DWORD length = GetPrivateProfileStringW(L"Setup", key, fallback, buffer.data(), size,
                                            path.c_str());
    return std::wstring(buffer.data(), length);
}

struct FileCase {
    const char* name;
    const char* content;   // nullptr: no file
};

std::string LongValue(size_t length, const std::string& around = "")
{
    return around + std::string(length, 'v') + around;
}

}  // namespace

// Every key, fallback and buffer size of these files gets the platform's own answer: blanks,
// letter case, quotation marks, cut lengths, repeated keys and sections, lines without '=',
// and missing files and folders.
TEST(SetupFileTest, AnswersAsTheProfileFunctionForEveryKeyFallbackAndSize)
{
    TempFolder folder;
    const std::string longTexts = "Long=" + LongValue(300) + "\r\nLongQ=" +
                                  LongValue(258, "'") + "\r\nEdgeQ=" + LongValue(29, "\"") +
                                  "\r\n";
    const FileCase files[] = {
        {"plain", "[Setup]\r\nName=Sampler\r\nAppID=0x1F\r\nMainDll=Sampler.dll\r\n"},
        {"blanks and letter case",
         "[setup]\r\n  name  =   spaced value  \r\nAPPID=\t31\t\r\nmaindll =\r\n"},
        {"quotation marks",
         "[Setup]\r\nName='quoted'\r\nAppID=\"0x1F\"\r\nQ3='open\r\nQ4=''\r\nQ5='\r\n"
         "Q6='a' b 'c'\r\nMixed='x\"\r\nInner=a'b'\r\n"},
        {"repeated keys, bare lines, comments",
         "[Setup]\r\nName=first\r\nName=second\r\nBare\r\nMainDll=\r\n;AppID=5\r\n"
         "AppID\r\n"},
        {"repeated sections",
         "[Other]\r\nName=other\r\n[Setup]\r\nName=setup\r\n[Setup]\r\nAppID=2nd\r\n"},
        {"no such section", "[Other]\r\nName=other\r\n"},
        {"empty file", ""},
        {"long values", nullptr},   // written below
        {"no file", nullptr},
    };
    const wchar_t* keys[] = {L"Name",  L"AppID", L"MainDll", L"Q3",    L"Q4",    L"Q5",
                             L"Q6",    L"Mixed", L"Inner",   L"Bare",  L"Long",  L"LongQ",
                             L"EdgeQ", L"Missing"};
    const wchar_t* fallbacks[] = {L"", L"0", L"fallback  ", L"'quoted'", L" ", L"\"x\"  "};
    const DWORD sizes[] = {1, 2, 3, 4, 5, 6, 29, 30, 31, 32, 256, 259, 260};

    for (const FileCase& file : files) {
        const std::string name = file.name;
        std::wstring path = folder / (std::wstring(name.begin(), name.end()) + L".ini");
        if (name == "long values")
            folder.WriteFile(path.substr(folder.Path().size() + 1), "[Setup]\r\n" + longTexts);
        else if (file.content)
            folder.WriteFile(path.substr(folder.Path().size() + 1), file.content);
        SetupFile setup(path);
        for (const wchar_t* key : keys)
            for (const wchar_t* fallback : fallbacks)
                for (DWORD size : sizes)
                    ASSERT_EQ(setup.ReadText(key, fallback, size),
                              PlatformAnswer(path, key, fallback, size))
                        << name << ": key " << std::string(key, key + wcslen(key))
                        << ", fallback \"" << std::string(fallback, fallback + wcslen(fallback))
                        << "\", size " << size;
    }
}

// A missing folder makes the platform take the fallback as it is, quotation marks and all;
// a file that is merely missing counts as an empty one.
TEST(SetupFileTest, FallbacksOfAMissingFolderKeepTheirQuotationMarks)
{
    TempFolder folder;
    const std::wstring paths[] = {folder / L"none.ini", folder / L"no folder\\none.ini"};
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_EQ(SetupFile(path).ReadText(L"Name", L"'x'", 260),
                  PlatformAnswer(path, L"Name", L"'x'", 260));
    }
    EXPECT_EQ(SetupFile(paths[1]).ReadText(L"Name", L"'x'", 260), L"'x'");
}

// The file is read when the holder is made: later changes to it are not seen.
TEST(SetupFileTest, AnswersFromTheFileAsItWasWhenMade)
{
    TempFolder folder;
    folder.WriteFile(L"AppSetup.ini", "[Setup]\r\nName=before\r\n");
    SetupFile setup(folder / L"AppSetup.ini");
    folder.WriteFile(L"AppSetup.ini", "[Setup]\r\nName=after\r\nAppID=7\r\n");
    EXPECT_EQ(setup.ReadText(L"Name", L"", 260), L"before");
    EXPECT_EQ(setup.ReadText(L"AppID", L"", 32), L"");
}
