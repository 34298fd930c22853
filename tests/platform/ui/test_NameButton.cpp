// The name button across the top of a holder: it and the pane under it share the holder
// whatever resizes, its text is cut on a character boundary, and only its own click acts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

#include "CNameButton.h"
#include "LView.h"
#include "LWindow.h"
#include "UReanimator.h"
#include "support_qt.h"

namespace
{
// Stands in for a real name button: the name comes from a plain string the test sets, and clicks
// are counted instead of acted on. The tests drive it through a small window holding the button
// and a plain pane, first laying the two out, then cutting long names, then sending it clicks and
// messages.
class TestNameButton : public CNameButton
{
public:
    using CNameButton::CNameButton;
    std::string m_strName;
    int m_nClicks = 0;

protected:
    std::string GetNameText() const override { return m_strName; }
    void Clicked() override { ++m_nClicks; }
};

constexpr PaneIDT kButtonID = LvFourCC("nmbt");

struct NameButtonFixture
{
    // The fixture deletes only the window; pane and button are plain pointers into its layout, to
    // be used only while the window lives.
    std::unique_ptr<LWindow> window;
    LPane* pane = nullptr;
    TestNameButton* button = nullptr;

    NameButtonFixture()
    {
        // The cast is unchecked, so the spec has to stay one that builds a window.
        window.reset(static_cast<LWindow*>(
            UReanimator::BuildPanes(MakeSpec("wind", "", QRect(100, 100, 200, 120)), nullptr)));
        pane = new LView(LvMakePaneSpec(0, LvFourCC("tabl"), QRect(0, 0, 200, 120)), window.get());
        // The button starts with an empty frame, so the geometry the tests expect can only come
        // from the arranging.
        button = new TestNameButton(LvMakePaneSpec(0, kButtonID, QRect()), window.get());
        window->Show();
        QApplication::processEvents();
    }
    QSize Holder() const { return window->GetContentWidget()->size(); }
};
} // namespace

TEST(NameButton, TheButtonTakesTheTopAndThePaneTheRestOfAnyHolderSize)
{
    NameButtonFixture f;
    const QRect paneBefore = f.pane->GetWidget()->geometry();
    CNameButton::ArrangeIn(f.window.get(), kButtonID);
    EXPECT_EQ(f.pane->GetWidget()->geometry(), paneBefore) << "no pane set yet: nothing moves";
    f.button->SetPaneBelow(f.pane);

    // The last two holders probe the edge: 21 high leaves the pane one pixel, and 8 high is less
    // than the button, so the pane gets height 0, not a negative one.
    for (const QSize holder : {QSize(200, 120), QSize(320, 21), QSize(150, 8)})
    {
        f.window->GetContentWidget()->resize(holder);
        CNameButton::ArrangeIn(f.window.get(), kButtonID);
        EXPECT_EQ(f.button->GetWidget()->geometry(), QRect(0, 0, holder.width(), CNameButton::kHeight));
        EXPECT_EQ(f.pane->GetWidget()->geometry(), QRect(0, CNameButton::kHeight, holder.width(),
                                                         std::max(0, holder.height() - CNameButton::kHeight)))
            << holder.width() << " x " << holder.height();
    }

    // Resizing the button itself puts both back in place.
    f.window->GetContentWidget()->resize(240, 90);
    f.button->ResizeFrameBy(-30, 15, false);
    EXPECT_EQ(f.button->GetWidget()->geometry(), QRect(0, 0, 240, CNameButton::kHeight));
    EXPECT_EQ(f.pane->GetWidget()->geometry(), QRect(0, CNameButton::kHeight, 240, 70));

    // A holder without such a button is left alone.
    CNameButton::ArrangeIn(f.window.get(), LvFourCC("none"));
    // Neither an unknown ID nor a null holder has a result to compare; the calls just have to
    // return.
    CNameButton::ArrangeIn(nullptr, kButtonID);
}

TEST(NameButton, TheNameIsCutToTheTitleLengthOnACharacterBoundary)
{
    NameButtonFixture f;
    const std::string fits(CNameButton::kMaxTitle, 'a');
    // The two-byte character starts on the last byte that fits, so both its bytes must go and the
    // title ends one byte short of the limit.
    const std::string straddles = std::string(CNameButton::kMaxTitle - 1, 'b') + "\xC3\xA9" + "tail";
    const struct
    {
        std::string name;
        std::string shown;
    } cases[] = {
        {"Sparks", "Sparks"},
        {"", ""},
        {fits, fits},
        {fits + "x", fits},
        {straddles, std::string(CNameButton::kMaxTitle - 1, 'b')},
    };
    for (const auto& c : cases)
    {
        f.button->m_strName = c.name;
        // Setting the string alone changes nothing on the button; the new name is fetched here.
        f.button->UpdateText();
        EXPECT_EQ(f.button->GetDescriptor(), c.shown) << c.name;
    }
}

TEST(NameButton, OnlyItsOwnClickAsksTheOwner)
{
    NameButtonFixture f;
    f.button->SimulateHotSpotClick();
    EXPECT_EQ(f.button->m_nClicks, 1);
    f.button->ListenToMessage(f.button->GetValueMessage() + 1, nullptr);
    EXPECT_EQ(f.button->m_nClicks, 1) << "another control's message";
}
