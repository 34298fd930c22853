// Open and save dialogs answered by the script, their object filter and preview, and the
// insertion point after a handler rewrote a field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include "LControls.h"
#include "LFileDialogs.h"
#include "LWindow.h"
#include "UModalScript.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
// Checks file choosers and designators with nobody at the screen: a test queues answers in
// UModalScript, then calls AskChooseOneFile or AskDesignateFile, which take them in order. An
// answer pairs an optional path with a callback that gets the live QFileDialog, so a test looks at
// the dialog inside the callback and keeps what it saw in locals to check after the call returns.
// The fixture gives each of its tests a fresh temporary folder with four files and one subfolder.
// The last test needs no dialog and works an LEditText field in a window.
struct FileDialogs : ::testing::Test
{
    FileDialogs()
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are on
        // disk before a dialog looks.
        for (const char* name : {"a.lps", "b.LPS", "c.txt", "lps"})
            std::ofstream(Path(name)) << "x";
        fs::create_directory(Path("sub"));
    }
    std::string Path(const char* name) const { return (fs::path(dir.path().toStdString()) / name).string(); }

    // A member, so it exists before the constructor body calls Path(); it removes the folder and
    // its contents when the fixture goes.
    QTemporaryDir dir;
    StModalScript script;
};

// The names the dialog lists in its folder, once the file system model has read it.
QStringList ListedNames(QFileDialog& dialog, const std::string& folder, int entries)
{
    auto* proxy = dialog.proxyModel();
    // Only a proxy over a QFileSystemModel can be read here; anything else gives an empty list,
    // which the caller's comparison reports.
    auto* model = dynamic_cast<QFileSystemModel*>(proxy ? proxy->sourceModel() : nullptr);
    if (model == nullptr)
        return {};
    const QModelIndex source = model->index(QString::fromStdString(folder));
    // The model reads the folder in the background, maybe in more than one batch.
    WaitUntil([&] { return model->rowCount(source) >= entries; }, kShowWaitMs);
    // The wait counted the source model's rows, before filtering. From here on the rows are the
    // proxy's, so only names that pass the filter are read.
    const QModelIndex root = proxy->mapFromSource(source);
    QStringList names;
    for (int row = 0; row < proxy->rowCount(root); ++row)
        names << proxy->index(row, 0, root).data().toString();
    // Sorted so that the result does not depend on the order the dialog shows.
    names.sort();
    return names;
}
} // namespace

TEST_F(FileDialogs, ScriptAnswersInOrderAndRecordsTheTitles)
{
    // Two answers for three questions: the chooser takes the path, the designator the cancel, and
    // the chooser's second question finds the queue empty.
    UModalScript::PushFile("/tmp/x.lps");
    UModalScript::PushFileCancel();

    LFileChooser chooser;
    chooser.SetTitle("Select A Project Settings File");
    ASSERT_TRUE(chooser.AskChooseOneFile());
    EXPECT_EQ(chooser.GetFilePath(), "/tmp/x.lps");

    LFileDesignator designator;
    designator.SetTitle("Save Project Settings");
    EXPECT_FALSE(designator.AskDesignateFile("project_settings.lps"));
    EXPECT_TRUE(designator.GetFilePath().empty());
    EXPECT_FALSE(chooser.AskChooseOneFile()) << "no answer left: cancelled, nobody waits";

    // The question that found no answer is recorded too, hence three entries and not two.
    const auto& shown = UModalScript::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].nResID, kFileChooserResID);
    EXPECT_EQ(shown[0].strTitle, "Select A Project Settings File");
    EXPECT_EQ(shown[1].nResID, kFileDesignatorResID);
    EXPECT_EQ(shown[1].strTitle, "Save Project Settings");
}

TEST(FileFilter, SuffixFilterIgnoresCaseAndPassesFolders)
{
    const auto filter = LvSuffixFilter({".lps", ".lp3"});
    // A suffix has to end the name, dot included: a.lpsx goes on after it and lps lacks the dot,
    // so both are refused, while the folder passes without a suffix.
    const struct
    {
        const char* path;
        bool bFolder, shown;
    } cases[] = {
        {"/d/a.lps", false, true},   {"/d/a.LPS", false, true}, {"/d/x.Lp3", false, true},
        {"/d/a.lpsx", false, false}, {"/d/lps", false, false},  {"/d/c.txt", false, false},
        {"/d/sub", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter(c.path, c.bFolder), c.shown) << c.path;
}

TEST_F(FileDialogs, TheDialogListsWhatTheObjectFilterPasses)
{
    QStringList listed;
    // With std::nullopt there is no path to return, so the question ends as cancelled once the
    // callback has looked.
    UModalScript::PushFileAnswer({std::nullopt, [&](QFileDialog& dialog) {
                                      EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
                                      EXPECT_EQ(dialog.directory().absolutePath(), dir.path());
                                      // Five entries are the four files and the subfolder; the
                                      // filter then drops c.txt and lps, which leaves three.
                                      listed = ListedNames(dialog, dir.path().toStdString(), 5);
                                  }});
    LFileChooser chooser;
    chooser.SetDefaultLocation(dir.path().toStdString());
    chooser.SetObjectFilter(LvSuffixFilter({".lps"}));
    EXPECT_FALSE(chooser.AskChooseOneFile());
    EXPECT_EQ(listed, (QStringList{"a.lps", "b.LPS", "sub"}));
}

TEST_F(FileDialogs, PreviewShowsWhatTheProcGivesAndSurvivesItsFailures)
{
    const std::string good = Path("a.lps"), bad = Path("c.txt");
    struct Seen
    {
        std::string text;
        bool picture;
    };
    std::vector<Seen> seen;
    UModalScript::PushFileAnswer(
        {good, [&](QFileDialog& dialog) {
             auto* text = dialog.findChild<QLabel*>("lvFilePreviewText");
             auto* image = dialog.findChild<QLabel*>("lvFilePreviewImage");
             // A failed ASSERT leaves only this callback. seen then stays empty, and the size
             // check after the call stops the test.
             ASSERT_NE(text, nullptr);
             ASSERT_NE(image, nullptr);
             for (const std::string& p : {good, bad, Path("sub")})
             {
                 // Emits the dialog's own signal by name, as a click on an entry would. The labels
                 // are read straight after, so the preview has to be updated within this call.
                 QMetaObject::invokeMethod(&dialog, "currentChanged",
                                           Q_ARG(QString, QString::fromStdString(p)));
                 seen.push_back({text->text().toStdString(), !image->pixmap().isNull()});
             }
         }});
    LFileChooser chooser;
    chooser.SetDefaultLocation(good);
    chooser.SetPreview([&](const std::string& path, SFilePreview& out) {
        // c.txt comes right after a.lps, so its failure also has to clear the text and picture
        // a.lps left behind.
        if (path == bad)
            throw std::runtime_error("damaged");
        // Any path but c.txt gets a picture from this proc, the folder included, so the missing
        // picture for sub is the dialog's doing.
        out.image = QImage(32, 16, QImage::Format_ARGB32);
        out.image.fill(Qt::red);
        out.strText = "3 layers";
        return true;
    });
    ASSERT_TRUE(chooser.AskChooseOneFile());
    EXPECT_EQ(chooser.GetFilePath(), good);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "3 layers");
    EXPECT_TRUE(seen[0].picture);
    EXPECT_EQ(seen[1].text, "") << "a preview that throws shows nothing";
    EXPECT_FALSE(seen[1].picture);
    EXPECT_FALSE(seen[2].picture) << "folders get no preview";
}

TEST_F(FileDialogs, DesignatorProposesTheNameInTheDefaultFolder)
{
    const struct
    {
        std::string location;
        std::string proposed;
        std::string expected;
    } cases[] = {
        {dir.path().toStdString(), "project_settings.lps", "project_settings.lps"},
        {Path("a.lps"), "", "a.lps"},     // the location's own name when none is proposed
        {Path("new.lp3"), "", "new.lp3"}, // a file not yet there
    };
    for (const auto& c : cases)
    {
        std::string folder, name;
        bool save = false, confirms = false;
        UModalScript::PushFileAnswer(
            {std::nullopt, [&](QFileDialog& dialog) {
                 folder = dialog.directory().absolutePath().toStdString();
                 const QStringList files = dialog.selectedFiles();
                 name = files.isEmpty() ? "" : fs::path(files.front().toStdString()).filename().string();
                 save = dialog.acceptMode() == QFileDialog::AcceptSave;
                 confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
             }});
        LFileDesignator designator;
        designator.SetDefaultLocation(c.location);
        EXPECT_FALSE(designator.AskDesignateFile(c.proposed));
        // The same folder is expected each time: a location that is a folder is opened itself, and
        // one that names a file, existing or not, gives the folder it is in.
        EXPECT_EQ(folder, dir.path().toStdString()) << c.location;
        EXPECT_EQ(name, c.expected) << c.location;
        EXPECT_TRUE(save);
        EXPECT_TRUE(confirms) << "replacing a file asks first";
    }
}

TEST(TypeEditValue, PutsTheInsertionPointAfterTheTextAndChangesNothing)
{
    LWindow window{MakeSpec("wind", "", QRect(0, 0, 200, 100)), nullptr};
    SPaneSpec spec = MakeSpec("etxt", "wdtx", QRect(10, 10, 120, 24), "1280");
    spec.nFlags = kEditInteger;
    LEditText field(spec, &window, &window);
    auto* line = static_cast<QLineEdit*>(field.GetWidget());
    // Starts from a full selection, which the next typed key would replace, so TypeEditValue has
    // to drop it as well as move the insertion point.
    field.SelectAll();
    MessageLog log;
    // Added after SelectAll, so the log can hold only what TypeEditValue causes.
    field.AddListener(&log);
    TypeEditValue(&field);
    EXPECT_FALSE(line->hasSelectedText());
    EXPECT_EQ(line->cursorPosition(), 4);
    EXPECT_EQ(field.GetText(), "1280");
    EXPECT_TRUE(log.m_arrHeard.empty());
    // A null field has to be tolerated; getting past this call is the check.
    TypeEditValue(nullptr);
}
