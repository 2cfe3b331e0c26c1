/*
 * Checks that two folders get distinct paths, that a file written through nested subfolders reads
 * back, and that leaving the scope removes the whole tree, including a read-only file.
 */
#include "TempFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

using namespace testsupport;

TEST(TempFolderTest, EachFolderIsNewAndGoesWithEverythingInIt)
{
    std::wstring kept;
    {
        TempFolder a, b;
        EXPECT_NE(a.Path(), b.Path());
        a.WriteFile(L"sub\\deeper\\file.txt", "hello");
        EXPECT_EQ(a.ReadFile(L"sub\\deeper\\file.txt"), "hello");
        SetFileAttributesW((a / L"sub\\deeper\\file.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        kept = a.Path();
        EXPECT_TRUE(a.Exists(L"sub"));
    }
    EXPECT_EQ(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES);
}
