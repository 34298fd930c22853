// The project preview of the open dialogs: the stored picture drawn at the size it is fitted
// to in the 200 x 200 area (a wide one fills the width, any other leaves 50 pixels for the
// dates), upright, with the dates as text; a file without a picture shows nothing.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <string>

#include "LvProjectFilePreview.h"
#include "support_ProjectFile.h"
#include "support_RenderTest.h"

TEST(ProjectFilePreview, ThePictureIsDrawnAtItsFittedSizeWithTheDatesBelow)
{
    CTempStateHome folder;
    const std::filesystem::path path = folder.Root() / "Pictured.lp3";
    const struct
    {
        int width, height;
        QSize drawn;
    } cases[] = {
        {40, 10, QSize(200, 50)},
        {10, 40, QSize(37, 150)},
        {20, 20, QSize(150, 150)},
    };
    for (const auto& c : cases)
    {
        SProjectFixture f;
        f.nThumbWidth = c.width;
        f.nThumbHeight = c.height;
        WriteProjectFile(path, f);
        SFilePreview preview;
        ASSERT_TRUE(Lv_ProjectFilePreview(path.string(), preview)) << c.width << " x " << c.height;
        EXPECT_EQ(preview.image.size(), c.drawn) << c.width << " x " << c.height;
        EXPECT_EQ(preview.strText.rfind("Modified: ", 0) == 0 || preview.strText.rfind("Created: ", 0) == 0,
                  true)
            << preview.strText;
        // Stored green is the row number counted from the bottom: the top row drawn is the greenest.
        const QImage image = preview.image.convertToFormat(QImage::Format_RGB32);
        EXPECT_GT(QColor(image.pixel(0, 0)).green(), QColor(image.pixel(0, image.height() - 1)).green());
    }

    SProjectFixture none;
    WriteProjectFile(path, none);
    SFilePreview preview;
    EXPECT_FALSE(Lv_ProjectFilePreview(path.string(), preview)) << "no picture stored";
    EXPECT_FALSE(Lv_ProjectFilePreview((folder.Root() / "missing.lp3").string(), preview));
}
