#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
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

// A text for a failure message: characters outside printable ASCII as <code>.
std::string Shown(const std::wstring& text)
{
    std::string shown;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            shown += char(c);
        } else {
            char code[8];
            snprintf(code, sizeof code, "<%04X>", unsigned(c));
            shown += code;
        }
    }
    return shown;
}

// The first key, fallback and size that the holder answers otherwise than the platform, with
// both answers; empty when none.
std::string FirstDifference(const SetupFile& setup, const std::wstring& path,
                            const std::vector<std::wstring>& keys,
                            const std::vector<std::wstring>& fallbacks,
                            const std::vector<DWORD>& sizes)
{
    for (const std::wstring& key : keys)
        for (const std::wstring& fallback : fallbacks)
            for (DWORD size : sizes) {
                std::wstring ours = setup.ReadText(key.c_str(), fallback.c_str(), size);
                std::wstring platform = PlatformAnswer(path, key.c_str(), fallback.c_str(), size);
                if (ours != platform)
                    return "key " + Shown(key) + ", fallback \"" + Shown(fallback) + "\", size " +
                           std::to_string(size) + ": \"" + Shown(ours) +
                           "\" where the platform gives \"" + Shown(platform) + "\"";
            }
    return {};
}

struct FileCase {
    const char* name;
    std::optional<std::string> content;   // the file's bytes; none: no file
    std::vector<std::wstring> ownKeys = {};   // asked besides the common keys
};

std::string LongValue(size_t length, const std::string& around = "")
{
    return around + std::string(length, 'v') + around;
}

// A file in UTF-16 LE with its byte order mark.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// An ANSI file of characters below 0x100, each the byte of its code.
std::string AnsiFile(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Section "Setup" with each character before a key name, after another and around a value,
// under keys named after its code: "\tLead0009=v", "Trail0009\t=v", "Value0009=\tv\t".
struct BlankSection {
    std::wstring text = L"[Setup]\r\n";
    std::vector<std::wstring> keys;
};

BlankSection AroundNamesAndValues(std::initializer_list<wchar_t> characters)
{
    BlankSection section;
    for (wchar_t c : characters) {
        wchar_t code[8];
        swprintf(code, 8, L"%04X", unsigned(c));
        const std::wstring lead = L"Lead" + std::wstring(code);
        const std::wstring trail = L"Trail" + std::wstring(code);
        const std::wstring value = L"Value" + std::wstring(code);
        section.text += c + lead + L"=v\r\n" + trail + c + L"=v\r\n" + value + L"=" + c + L"v" +
                        c + L"\r\n";
        section.keys.insert(section.keys.end(), {lead, trail, value});
    }
    return section;
}

}  // namespace

// Every key, fallback and buffer size of these files gets the platform's own answer: blanks
// and characters that only look blank, in ANSI and UTF-16 files, letter case, quotation marks,
// cut lengths, repeated keys and sections, lines without '=', a key after a section of more
// than 16M characters, and missing files and folders.
TEST(SetupFileTest, AnswersAsTheProfileFunctionForEveryKeyFallbackAndSize)
{
    TempFolder folder;
    const std::string longTexts = "Long=" + LongValue(300) + "\r\nLongQ=" +
                                  LongValue(258, "'") + "\r\nEdgeQ=" + LongValue(29, "\"") +
                                  "\r\n";
    // Blanks, then characters that are no blanks to the profile functions. The ANSI file is
    // read in code page 1252, where 0x85 is an ellipsis and 0xA0 the no-break space.
    const BlankSection ansiBlanks = AroundNamesAndValues(
        {L'\t', L'\v', L'\f', 0x1A, L' ', 0x1C, 0x1D, 0x1E, 0x1F, 0x85, 0xA0});
    const BlankSection unicodeBlanks = AroundNamesAndValues(
        {L'\t', L'\v', L'\f', 0x1A, L' ', 0x1C, 0x1D, 0x1E, 0x1F, 0x85, 0xA0, 0x1680, 0x180E,
         0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
         0x200B, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF});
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
        {"long values", "[Setup]\r\n" + longTexts},
        {"no-break spaces after a name and a value (ANSI)",
         "[Setup]\r\nName=Sampler\xA0\r\nMainDll\xA0=Other.dll\r\n"},
        {"blanks and look-alikes around names and values (ANSI)", AnsiFile(ansiBlanks.text),
         ansiBlanks.keys},
        {"blanks and look-alikes around names and values (UTF-16)",
         Utf16File(unicodeBlanks.text), unicodeBlanks.keys},
        {"a key after a section of more than 16M characters",
         "[Setup]\r\nNotes=" + std::string(0x1100000, 'n') + "\r\nName=Sampler\r\n"},
        {"no file", std::nullopt},
    };
    const std::wstring commonKeys[] = {L"Name", L"AppID", L"MainDll", L"Q3",   L"Q4",
                                       L"Q5",   L"Q6",    L"Mixed",   L"Inner", L"Bare",
                                       L"Long", L"LongQ", L"EdgeQ",   L"Missing"};
    const std::vector<std::wstring> fallbacks = {L"",  L"0", L"fallback  ", L"'quoted'",
                                                 L" ", L"\"x\"  "};
    const std::vector<DWORD> sizes = {1, 2, 3, 4, 5, 6, 29, 30, 31, 32, 256, 259, 260};

    for (const FileCase& file : files) {
        const std::string name = file.name;
        std::wstring path = folder / (std::wstring(name.begin(), name.end()) + L".ini");
        if (file.content)
            folder.WriteFile(path.substr(folder.Path().size() + 1), *file.content);
        std::vector<std::wstring> keys(std::begin(commonKeys), std::end(commonKeys));
        keys.insert(keys.end(), file.ownKeys.begin(), file.ownKeys.end());
        EXPECT_EQ(FirstDifference(SetupFile(path), path, keys, fallbacks, sizes), "") << name;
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
