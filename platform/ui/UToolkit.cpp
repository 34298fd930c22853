/*
 * Describes the dialog kit's windows as pane specs and registers them along with the pane and
 * attachment classes they name. The layout functions only fill in data; they run when a layout is
 * requested, and the registered factories then make the panes. The other methods find the
 * program's icon and prepare Qt. PrepareApplication has to come before the application object,
 * SetProgramIcon after it, and Initialize before the first layout is built.
 */
#include "UToolkit.h"

#include <QApplication>
#include <QCoreApplication>

#include <filesystem>

#include "CCMAttachment.h"
#include "CFlyoverButton.h"
#include "CLineAdjDlg.h"
#include "CMessageDlg.h"
#include "CPaneDivider.h"
#include "CSplashDlg.h"
#include "Folders.h"
#include "GLView.h"
#include "LControls.h"
#include "LMultiPanelView.h"
#include "LDialogBox.h"
#include "LInternetButton.h"
#include "LScrollBar.h"
#include "LToolbarButton.h"
#include "LTooltipAttachment.h"
#include "MyTabControl.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
// Fills in a push button's spec; the flags mark it as the default or cancel button, and 0 makes it
// neither.
SPaneSpec Button(PaneIDT id, QRect frame, const char* title, MessageT message, std::uint32_t flags)
{
    SPaneSpec s;
    s.nClassID = LvFourCC("push");
    s.nPaneID = id;
    s.rFrame = frame;
    s.strText = title;
    s.nMessage = message;
    s.nFlags = flags;
    return s;
}

SPaneSpec Pane(ClassIDT classID, PaneIDT id, QRect frame, std::string text = {})
{
    return LvMakePaneSpec(classID, id, frame, std::move(text));
}

// OK on the right, Cancel to its left, along the bottom of a dialog of that size.
void AddOkCancel(SPaneSpec& dialog, PaneIDT okID, PaneIDT cancelID)
{
    // Positions come from the dialog's frame at this moment, so the frame must be final before the
    // call. For a 420 by 150 dialog, Cancel spans x 220 to 308 and OK 316 to 404, both at y 110,
    // which leaves 8 between them and 16 at the right edge.
    const int w = dialog.rFrame.width();
    const int h = dialog.rFrame.height();
    dialog.arrSubPanes.push_back(
        Button(cancelID, QRect(w - 200, h - 40, 88, 28), "Cancel", msg_Cancel, kButtonCancel));
    dialog.arrSubPanes.push_back(Button(okID, QRect(w - 104, h - 40, 88, 28), "OK", msg_OK, kButtonDefault));
}

// The frame starts at 0, 0, so only the size carries meaning for the sub-panes laid out in it.
SPaneSpec Dialog(const char* title, int w, int h)
{
    return Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, w, h), title);
}

// Uses the same pane IDs for the text and the two buttons as SaveChangesLayout, so code that looks
// panes up by these IDs fits both.
SPaneSpec MessageLayout()
{
    SPaneSpec d = Dialog("", 420, 150);
    d.arrSubPanes.push_back(Pane(LvFourCC("stxt"), LvFourCC("mesg"), QRect(20, 16, 380, 80), "Message"));
    AddOkCancel(d, LvFourCC("okay"), LvFourCC("canc"));
    return d;
}

SPaneSpec SaveChangesLayout()
{
    SPaneSpec d = Dialog("", 460, 150);
    d.arrSubPanes.push_back(Pane(LvFourCC("stxt"), LvFourCC("mesg"), QRect(20, 16, 420, 80), "Message"));
    AddOkCancel(d, LvFourCC("okay"), LvFourCC("canc"));
    // AddOkCancel adds Cancel first and OK last, so back() is the OK button here. The new title
    // must be set before another pane is added, and swapping the order there would rename Cancel
    // instead.
    d.arrSubPanes.back().strText = "Save";
    // This button and the next send their own pane ID as the message. Their y of 110 is the dialog
    // height of 150 less the 40 that AddOkCancel uses, so a new height means changing both by
    // hand. The second ends at x 242, which leaves 18 before Cancel at 260.
    d.arrSubPanes.push_back(Button(kDontSaveButtonID, QRect(16, 110, 110, 28), "Don't Save",
                                   static_cast<MessageT>(kDontSaveButtonID), 0));
    d.arrSubPanes.push_back(
        Button(kFourthButtonID, QRect(132, 110, 110, 28), "", static_cast<MessageT>(kFourthButtonID), 0));
    return d;
}

SPaneSpec RenameLayout()
{
    SPaneSpec d = Dialog("Rename Emitter", 360, 120);
    d.arrSubPanes.push_back(Pane(LvFourCC("stxt"), kPaneIDNone, QRect(16, 18, 60, 22), "Name:"));
    // Ends at x 344, level with the right edge of the OK button (360 - 104 + 88).
    SPaneSpec field = Pane(LvFourCC("etxt"), LvFourCC("name"), QRect(80, 16, 264, 24));
    field.nMax = 255;
    d.arrSubPanes.push_back(field);
    AddOkCancel(d, LvFourCC("okay"), LvFourCC("canc"));
    return d;
}

SPaneSpec NotesLayout()
{
    SPaneSpec d = Dialog("Project Notes", 480, 300);
    // Ends at y 244, which leaves 16 above the button row at 260.
    d.arrSubPanes.push_back(Pane(LvFourCC("txtv"), LvFourCC("pntx"), QRect(16, 16, 448, 228)));
    AddOkCancel(d, LvFourCC("okay"), LvFourCC("canc"));
    return d;
}

SPaneSpec SaveTypeLayout()
{
    SPaneSpec d = Dialog("Output File Type", 340, 120);
    d.arrSubPanes.push_back(Pane(LvFourCC("stxt"), kPaneIDNone, QRect(16, 20, 90, 22), "File type:"));
    SPaneSpec popup = Pane(LvFourCC("popb"), LvFourCC("stls"), QRect(110, 16, 214, 26));
    popup.arrItems = {"QuickTime Movie", "BMP", "JPEG", "PICT", "PNG", "Photoshop", "SGI", "Targa", "TIFF"};
    popup.nValue = 1;
    d.arrSubPanes.push_back(popup);
    AddOkCancel(d, LvFourCC("okay"), LvFourCC("canc"));
    return d;
}

SPaneSpec SplashLayout()
{
    SPaneSpec d = Pane(CSplashDlg::class_ID, kPaneIDNone, QRect(0, 0, 480, 300));
    // Covers the whole dialog, so both frames have to change together. The class ID serves as the
    // pane ID too, which allows one such picture per window to be found by ID.
    SPaneSpec pict = Pane(CSplashPict::class_ID, CSplashPict::class_ID, QRect(0, 0, 480, 300));
    pict.nResID = kSplashPictureID;
    d.arrSubPanes.push_back(pict);
    return d;
}
} // namespace

void UToolkit::PrepareApplication()
{
    // Qt sets up the shared context while the application object is being constructed, so setting
    // the attribute later has no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QIcon UToolkit::ProgramIcon(const std::string& name)
{
    namespace fs = std::filesystem;
    // The theme lies beside the data folder in both layouts, so no theme lookup (which knows
    // nothing of the build tree or of a relocated install) is needed to find our own icons.
    const fs::path theme = fs::path(DataFolder()).parent_path() / "icons" / "hicolor";
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        // Size 48 looks for 48x48/apps/<name>.png below the theme folder. Sizes without a file are
        // skipped, and the error_code keeps an unreadable folder from throwing.
        const fs::path file = theme / folder / "apps" / (name + ".png");
        std::error_code ec;
        if (fs::is_regular_file(file, ec))
            icon.addFile(QString::fromStdString(file.string()), QSize(size, size));
    }
    // Tried only when not one size was found; a single file is enough to keep the desktop's theme
    // out of it.
    if (icon.isNull())
        icon = QIcon::fromTheme(QString::fromStdString(name));
    return icon;
}

void UToolkit::SetProgramIcon(const std::string& name)
{
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication without windows; in either case nothing is set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::setWindowIcon(ProgramIcon(name));
}

void UToolkit::Initialize()
{
    static bool bDone = false;
    // Returning early also preserves a factory or layout that the program has since registered
    // over one of these IDs, which a second pass would replace.
    if (bDone)
        return;
    bDone = true;

    // Each four-character ID must match the one the layouts use, because a mismatch only shows as
    // an exception when such a pane is built. An ID registered twice keeps the later class.
    URegistrar::RegisterClass<LView>(LvFourCC("view"));
    URegistrar::RegisterClass<LWindow>(LvFourCC("wind"));
    URegistrar::RegisterClass<LDialogBox>(LvFourCC("dlog"));
    URegistrar::RegisterClass<LPushButton>(LvFourCC("push"));
    URegistrar::RegisterClass<LCheckBox>(LvFourCC("cbox"));
    URegistrar::RegisterClass<LRadioButton>(LvFourCC("rdbt"));
    URegistrar::RegisterClass<LRadioGroupView>(LvFourCC("rgpv"));
    URegistrar::RegisterClass<LPopupButton>(LvFourCC("popb"));
    URegistrar::RegisterClass<LListBox>(LvFourCC("lbox"));
    URegistrar::RegisterClass<LEditText>(LvFourCC("etxt"));
    URegistrar::RegisterClass<LTextEditView>(LvFourCC("txtv"));
    URegistrar::RegisterClass<LSlider>(LvFourCC("slid"));
    URegistrar::RegisterClass<LLittleArrows>(LvFourCC("larr"));
    URegistrar::RegisterClass<LTabsControl>(LvFourCC("tabs"));
    URegistrar::RegisterClass<LColorSwatch>(LvFourCC("cswc"));
    URegistrar::RegisterClass<LMultiPanelView>(LMultiPanelView::class_ID);
    URegistrar::RegisterClass<LStaticText>(LvFourCC("stxt"));
    URegistrar::RegisterClass<LPicture>(LvFourCC("pict"));
    URegistrar::RegisterClass<LButton>(LvFourCC("butn"));
    URegistrar::RegisterClass<LScrollBar>(LScrollBar::class_ID);
    URegistrar::RegisterClass<GLView>(GLView::class_ID);
    URegistrar::RegisterClass<CFlyoverButton>(CFlyoverButton::class_ID);
    URegistrar::RegisterClass<CSplashPict>(CSplashPict::class_ID);
    URegistrar::RegisterClass<CSplashDlg>(CSplashDlg::class_ID);
    URegistrar::RegisterAttachment<CCMAttachment>(CCMAttachment::class_ID);
    URegistrar::RegisterAttachment<LTooltipAttachment>(LTooltipAttachment::class_ID);
    URegistrar::RegisterClass<LToolbarButton>(LToolbarButton::class_ID);
    URegistrar::RegisterClass<CPaneDivider>(CPaneDivider::class_ID);
    URegistrar::RegisterClass<MyTabControl>(MyTabControl::class_ID);
    URegistrar::RegisterClass<MyLGAColorSwatchControl>(MyLGAColorSwatchControl::class_ID);
    URegistrar::RegisterClass<LInternetButton>(LInternetButton::class_ID);

    // The functions are stored, not called, so no pane or window is made here.
    UReanimator::RegisterLayout(kMessageDialogID, MessageLayout);
    UReanimator::RegisterLayout(kSaveChangesDialogID, SaveChangesLayout);
    UReanimator::RegisterLayout(kRenameDialogID, RenameLayout);
    UReanimator::RegisterLayout(kNotesDialogID, NotesLayout);
    UReanimator::RegisterLayout(kSaveTypeDialogID, SaveTypeLayout);
    UReanimator::RegisterLayout(kSplashWindowID, SplashLayout);
    CLineAdjDlg::RegisterLayout();
}
