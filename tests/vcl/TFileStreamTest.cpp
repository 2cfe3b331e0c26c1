/*
 * Tests for the file stream. They write a file and read it back, compare the short count Read
 * returns at the end of the file with the exception ReadBuffer raises, check how share modes
 * affect a second open, and check the exception types and message raised for a file that cannot be
 * opened or created. Each test works inside its own temporary folder.
 */
#include "vcl/TFileStream.h"

#include <gtest/gtest.h>

#include <memory>

#include "ChildProcess.h"
#include "TempFolder.h"
#include "vcl/Exception.h"

using namespace testsupport;

TEST(TFileStreamTest, WritesReadsAndSeeksAFile)
{
    TempFolder folder;
    std::wstring path = folder.Path() + L"\\data.bin";
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("abcdef", 6);
    }
    TFileStream in(path, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(in.GetSize(), 6);
    char buffer[8] = {};
    EXPECT_EQ(in.Read(buffer, 4), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(in.Read(buffer, 8), 2);   // only what is left
    EXPECT_EQ(in.Read(buffer, 8), 0);
    in.SetPosition(1);
    EXPECT_EQ(in.GetPosition(), 1);
    in.ReadBuffer(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // After reading "bc" the position is 3, leaving 3 of the 6 bytes. ReadBuffer needs all 8, so
    // it raises EReadError where Read would return 3.
    EXPECT_THROW(in.ReadBuffer(buffer, 8), EReadError);
}

TEST(TFileStreamTest, SharingDenyNoneLetsOthersOpenTheFileToo)
{
    TempFolder folder;
    std::wstring path = folder.Path() + L"\\shared.bin";
    { TFileStream out(path, fmCreate); }
    TFileStream first(path, fmOpenRead | fmShareDenyNone);
    EXPECT_NO_THROW(TFileStream(path, fmOpenReadWrite | fmShareDenyNone));
    // While this exclusive stream is open, a second open of the same file fails even when it asks
    // for deny-none sharing.
    TFileStream exclusive(path + L"2", fmCreate | fmShareExclusive);
    EXPECT_THROW(TFileStream(path + L"2", fmOpenRead | fmShareDenyNone), EFOpenError);
}

TEST(TFileStreamTest, AFileThatCannotBeOpenedRaisesNamingIt)
{
    TempFolder folder;
    std::wstring path = folder.Path() + L"\\missing.png";
    try {
        TFileStream in(path, fmOpenRead | fmShareDenyNone);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        // rfind at position 0 checks that the message begins with the quoted path and ". ";
        // whatever follows is not checked.
        EXPECT_EQ(e.Message.rfind(L"Cannot open file \"" + path + L"\". ", 0), 0u) << testsupport::ToUtf8(e.Message);
    }
    // A create in a folder that does not exist raises EFCreateError rather than EFOpenError.
    EXPECT_THROW(TFileStream(folder.Path() + L"\\no\\such\\folder\\x", fmCreate), EFCreateError);
}
