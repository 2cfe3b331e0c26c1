// Tests of the mask's picture, run in a probe in a folder of its own: the picture file, read
// through the decoder beside the program, stretched to the covered window and premultiplied.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PngFiles.h"
#include "TempFolder.h"

using testsupport::BesideTestProgram;
using testsupport::MakePng;
using testsupport::RunChild;
using testsupport::TempFolder;

namespace {

// The probe's covered form is 64 by 32; these points lie clear of the middle column, where the
// two halves of a two-pixel picture meet.
const wchar_t* const Points = L"0,0 10,16 31,31 40,5 63,31";

struct ProbeRun {
    std::map<std::string, std::string> values;   // key=value lines
    std::vector<testsupport::MessageBoxSeen> boxes;
};

class MaskFolder {
public:
    MaskFolder() { Copy(L"mask_probe.exe"); }
    void Copy(const wchar_t* name)
    {
        ASSERT_TRUE(CopyFileW(BesideTestProgram(name).c_str(), (m_root / name).c_str(), FALSE));
    }
    void WritePicture(const std::string& png)
    {
        ASSERT_FALSE(png.empty());
        m_root.WriteFile(L"image\\Monitor\\popup_black_bg.png", png);
    }
    ProbeRun Run()
    {
        auto result =
            RunChild(L"\"" + (m_root / L"mask_probe.exe") + L"\" " + std::wstring(Points));
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0u);
        ProbeRun run;
        run.boxes = result.messageBoxes;
        for (const std::string& line : result.debugLines) {
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                run.values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return run;
    }

private:
    TempFolder m_root;
};

}  // namespace

TEST(TMaskFormTest, ThePictureIsStretchedOverTheCoveredWindowAndPremultiplied)
{
    MaskFolder folder;
    folder.Copy(L"picrw.dll");
    // two pixels, RGBA: a half-clear orange on the left, an opaque dark blue on the right
    folder.WritePicture(MakePng(2, 1, 6, {200, 100, 50, 128, 10, 20, 30, 255}));
    ProbeRun run = folder.Run();

    EXPECT_EQ(run.values["mask"], "1");
    EXPECT_EQ(run.values["window"], "120,90,184,122");
    EXPECT_EQ(run.values["picture"], "64x32");
    // blue green red alpha, each colour times alpha / 255, truncated
    EXPECT_EQ(run.values["pixel 0,0"], "25 50 100 128");
    EXPECT_EQ(run.values["pixel 10,16"], "25 50 100 128");
    EXPECT_EQ(run.values["pixel 31,31"], "25 50 100 128");
    EXPECT_EQ(run.values["pixel 40,5"], "30 20 10 255");
    EXPECT_EQ(run.values["pixel 63,31"], "30 20 10 255");
    EXPECT_EQ(run.values["picrw"], "loaded");
    EXPECT_TRUE(run.boxes.empty());
}

TEST(TMaskFormTest, OverTheApplicationsMainFormTheMaskIsActiveAndHasNoTaskBarButton)
{
    MaskFolder folder;
    ProbeRun run = folder.Run();

    ASSERT_EQ(run.values["mask"], "1");
    LONG exStyle = std::stol(run.values["exstyle"], nullptr, 16);
    EXPECT_EQ(exStyle & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_EQ(exStyle & WS_EX_APPWINDOW, 0);   // would win over the tool-window style
    EXPECT_EQ(exStyle & WS_EX_LAYERED, WS_EX_LAYERED);
    EXPECT_EQ(exStyle & WS_EX_TRANSPARENT, 0);
    EXPECT_EQ(run.values["active"], "1");
}

TEST(TMaskFormTest, WithoutThePictureOrItsDecoderTheMaskIsStillMadeButClear)
{
    const std::string goodPicture = MakePng(1, 1, 6, {0, 0, 0, 144});
    struct Case {
        const char* name;
        bool decoder;
        std::string picture;   // empty: no file
        const char* picrw;
    };
    const Case cases[] = {
        {"no picture file", true, "", "unloaded"},   // nothing to open: picrw is not needed
        {"no decoder", false, goodPicture, "unloaded"},
        {"not a PNG", true, "\x89PNG but not really", "loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskFolder folder;
        if (c.decoder)
            folder.Copy(L"picrw.dll");
        if (!c.picture.empty())
            folder.WritePicture(c.picture);
        ProbeRun run = folder.Run();

        EXPECT_EQ(run.values["mask"], "1");
        EXPECT_EQ(run.values["window"], "120,90,184,122");
        EXPECT_EQ(run.values["picture"], "64x32");
        for (const char* point : {"pixel 0,0", "pixel 31,31", "pixel 63,31"})
            EXPECT_EQ(run.values[point], "0 0 0 0") << point;
        EXPECT_EQ(run.values["picrw"], c.picrw);
        EXPECT_TRUE(run.boxes.empty());
    }
}
