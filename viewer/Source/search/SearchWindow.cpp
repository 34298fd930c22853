/*
 * Builds the emitter search window and the list of library paths, and runs index builds, queries
 * and completion for them. InitSearchWindow sets the index folder, makes the widgets and then
 * brings the index up to date, by a full rebuild or a summary pass. A search goes from the field
 * through Search into m_results, and each table row keeps its index into m_results, so a double
 * click finds its record after sorting. The window is also Search's progress receiver and lets
 * events run in the middle of the work; m_bBusy and, in a full rebuild, m_bIndexing turn away a
 * search started meanwhile.
 */
#include "SearchWindow.h"

#include "CBasicApp.h"
#include "CViewer.h"
#include "Folders.h"
#include "GLPane.h"
#include "LCommander.h"
#include "LFileDialogs.h"
#include "IndexFiles.h"
#include "LWindow.h"
#include "LvEmitterIcon.h"
#include "CMessageDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFont>
#include <QPainter>
#include <QRadialGradient>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace
{
// Every letter and digit: what an empty field searches for.
const char kEveryName[] = "1,2,3,4,5,6,7,8,9,0,a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y,z";

// The order must match the four header labels set in MakeWindows. The icon column also carries the
// result index that OpenResult reads.
enum Column
{
    kColIcon,
    kColName,
    kColLibName,
    kColLibPath,
};

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The window's close box hides it, like command 3010, and the menu mark follows.
class CloseFilter : public QObject
{
public:
    explicit CloseFilter(CBasicApp* app) : m_pApp(app) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Hide arrives for the close box and for HideSearchWindow alike, so the mark is cleared in
        // one place. Returning false lets the window handle the event as usual.
        if (event->type() == QEvent::Hide && m_pApp != nullptr)
            m_pApp->Viewer().m_state.m_SearchVisible = 0;
        return false;
    }

private:
    CBasicApp* m_pApp;
};

// The window's logo, drawn here: a four-pointed spark over the program's name.
QPixmap Logo()
{
    QPixmap pixmap(132, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(14, 14), 12);
    glow.setColorAt(0, QColor(255, 236, 170));
    glow.setColorAt(0.5, QColor(255, 150, 40, 180));
    glow.setColorAt(1, QColor(255, 90, 0, 0));
    // The glow fades to alpha 0 at its radius of 12, the same as the ellipse's, so the disc shows
    // no hard edge.
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(14, 14), 12, 12);
    p.setBrush(QColor(255, 250, 230));
    // Tips and inner corners take turns around the centre (14, 14): the tips lie 13 away from it,
    // the corners 2 to the side and 2 up or down.
    const QPointF star[] = {{14, 1}, {16, 12}, {27, 14}, {16, 16}, {14, 27}, {12, 16}, {1, 14}, {12, 12}};
    p.drawPolygon(star, 8);
    QFont font = p.font();
    font.setBold(true);
    font.setPointSize(11);
    p.setFont(font);
    p.setPen(QColor(60, 60, 80));
    p.drawText(QRect(32, 0, 100, 28), Qt::AlignVCenter | Qt::AlignLeft, "Lumiscope");
    return pixmap;
}

// Passes key releases in the search field on to the window for completion. Releases while Control
// is down are left out, so a shortcut's letter does not start a completion. The event itself
// always goes on to the field.
class KeyFilter : public QObject
{
public:
    explicit KeyFilter(SearchWindow& owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
        {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!(key->modifiers() & Qt::ControlModifier))
                m_owner.KeyReleased(key->key());
        }
        return false;
    }

private:
    SearchWindow& m_owner;
};

// A window opens over the window it belongs to, as the toolkit's dialogs do: centred on it,
// with its top-left corner inside it, wherever the window system would have put it.
void PlaceOver(QWidget* window, const QWidget* owner)
{
    if (owner == nullptr || !owner->isVisible())
        return;
    const QRect over = owner->frameGeometry();
    // The window's own frame is not counted, as it may not be known before the window is shown. A
    // 520 by 260 window over a 620 by 460 frame at (100, 100) lands at (150, 200). One larger than
    // its owner would start above or left of it, and the two max calls move it back to the owner's
    // corner.
    QRect frame(QPoint(), window->size());
    frame.moveCenter(over.center());
    frame.moveTop(std::max(frame.top(), over.top()));
    frame.moveLeft(std::max(frame.left(), over.left()));
    window->move(frame.topLeft());
}

// A blocker of input and of the viewer's playback for long index work: indexing loads other
// libraries into the core, which the pane must not draw.
class StIndexWork
{
public:
    explicit StIndexWork(CBasicApp* app) : m_pApp(app)
    {
        // The progress calls run the event loop during the work, so timers and repaints still
        // reach the viewer. Commands and playback are therefore stopped before the emitter is
        // released.
        LCommander::BlockCommands(true);
        if (m_pApp != nullptr && m_pApp->GetPane() != nullptr)
            m_pApp->GetPane()->m_bAnimate = false;
        // The shown emitter's templates go with the library the index work replaces.
        if (m_pApp != nullptr)
            m_pApp->Viewer().ReleaseEmitter();
    }
    ~StIndexWork()
    {
        LCommander::BlockCommands(false);
        if (m_pApp != nullptr && m_pApp->GetPane() != nullptr)
            m_pApp->GetPane()->m_bAnimate = true;
    }
    // A copy's destructor would unblock commands and restart playback while the work is still
    // going on.
    StIndexWork(const StIndexWork&) = delete;
    StIndexWork& operator=(const StIndexWork&) = delete;

private:
    CBasicApp* m_pApp;
};
} // namespace

SearchWindow::SearchWindow(CBasicApp* app) : m_pApp(app) {}

SearchWindow::~SearchWindow()
{
    // The path window is a child of the search window, so it goes first: its deletion takes it off
    // the parent's list, and the parent then does not delete it again. The event filters are
    // members and outlive this body, so they are still there while the widgets are taken down.
    delete m_pProgress;
    delete m_pEditPaths;
    delete m_pWindow;
}

void SearchWindow::MakeWindows()
{
    m_pWindow = new QWidget;
    m_pWindow->setWindowTitle("Emitter Search");
    m_pWindow->resize(620, 460);
    auto* layout = new QVBoxLayout(m_pWindow);
    auto* top = new QHBoxLayout;
    m_pField = new QLineEdit;
    m_pField->setMaxLength(1023);
    m_pField->setPlaceholderText("Words of emitter names, separated by commas");
    m_pSearchButton = new QPushButton("Search");
    top->addWidget(m_pField, 1);
    top->addWidget(m_pSearchButton);
    layout->addLayout(top);
    auto* options = new QHBoxLayout;
    m_pLv3 = new QCheckBox("lv3");
    m_pLvlElc = new QCheckBox("lvl, elc");
    m_pLv3->setChecked(true);
    m_pLvlElc->setChecked(true);
    m_pAndOr = new QComboBox;
    m_pAndOr->addItems({"All words", "Any word"});
    m_pSlider = new QSlider(Qt::Horizontal);
    m_pSlider->setRange(0, 2);
    m_pSlider->setFixedWidth(90);
    options->addWidget(m_pLv3);
    options->addWidget(m_pLvlElc);
    options->addWidget(m_pAndOr);
    options->addStretch(1);
    options->addWidget(new QLabel("Icons"));
    options->addWidget(m_pSlider);
    layout->addLayout(options);
    m_pList = new QTableWidget(0, 4);
    m_pList->setHorizontalHeaderLabels({"", "Name", "Library", "Path"});
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->verticalHeader()->hide();
    m_pList->horizontalHeader()->setStretchLastSection(true);
    m_pList->setSortingEnabled(true);
    layout->addWidget(m_pList, 1);
    auto* bottom = new QHBoxLayout;
    auto* logo = new QLabel;
    logo->setObjectName("logo");
    logo->setPixmap(Logo());
    bottom->addWidget(logo);
    m_pCount = new QLabel("0 Emitters Found");
    auto* edit = new QPushButton("Library Paths...");
    bottom->addWidget(m_pCount, 1);
    bottom->addWidget(edit);
    layout->addLayout(bottom);
    // This needs m_pSlider and m_pList to exist already. It also sets m_nRowIndex, which the
    // slider's handler below compares with.
    ChangeSearchRowSize();

    m_pKeyFilter = std::make_unique<KeyFilter>(*this);
    m_pCloseFilter = std::make_unique<CloseFilter>(m_pApp);
    m_pWindow->installEventFilter(m_pCloseFilter.get());
    m_pField->installEventFilter(m_pKeyFilter.get());
    // The handlers capture this with no context object. That holds because the widgets sending the
    // signals belong to the two windows that the destructor deletes.
    QObject::connect(m_pSearchButton, &QPushButton::clicked, [this] { StartSearch(); });
    QObject::connect(m_pField, &QLineEdit::returnPressed, [this] { StartSearch(); });
    // Only the user's own edits: the completion's setText does not count.
    QObject::connect(m_pField, &QLineEdit::textEdited, [this] { m_bEdited = true; });
    QObject::connect(m_pLv3, &QCheckBox::clicked, [this] { StartSearch(); });
    QObject::connect(m_pLvlElc, &QCheckBox::clicked, [this] { StartSearch(); });
    QObject::connect(m_pSlider, &QSlider::valueChanged, [this](int value) {
        if (value != m_nRowIndex)
            ChangeSearchRowSize();
    });
    QObject::connect(m_pList, &QTableWidget::cellDoubleClicked, [this](int row, int) { OpenResult(row); });
    QObject::connect(edit, &QPushButton::clicked, [this] { ShowEditPathWindow(); });

    // A window of its own that belongs to the search window: it stays in front of it.
    m_pEditPaths = new QWidget(m_pWindow, Qt::Window);
    m_pEditPaths->setWindowTitle("Library Paths");
    m_pEditPaths->resize(520, 260);
    auto* pathLayout = new QVBoxLayout(m_pEditPaths);
    m_pPathList = new QListWidget;
    pathLayout->addWidget(m_pPathList, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("Add...");
    auto* remove = new QPushButton("Remove");
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    pathLayout->addLayout(buttons);
    QObject::connect(add, &QPushButton::clicked, [this] { AddNewPath(); });
    QObject::connect(remove, &QPushButton::clicked, [this] { RemoveSelectedPath(); });
}

void SearchWindow::InitSearchWindow(const std::string& indexFolder)
{
    // m_bInitialized is set at the very end, so a call that failed to get a folder can be
    // repeated, while later calls after a success do nothing.
    if (m_bInitialized)
        return;
    std::string folder = indexFolder;
    if (folder.empty() && FindFolder(LvFolder::kApplicationSupport, folder, true))
        folder += "/Lumiscope/";
    std::error_code ec;
    // create_directories returns false for a folder that is already there, so its result is
    // dropped and is_directory decides. The error code keeps both calls from throwing.
    if (folder.empty() ||
        !(std::filesystem::create_directories(folder, ec), std::filesystem::is_directory(folder, ec)))
        return; // no index: the search features stay off
    // Search and SearchTerms put the file name straight after the folder, so the slash must be
    // there before SetPath.
    if (folder.back() != '/')
        folder += "/";
    m_search.SetPath(folder);
    m_terms.SetPath(folder);
    MakeWindows();
    RunIndexStartUp();
    m_bInitialized = true;
}

void SearchWindow::RunIndexStartUp()
{
    // The starter library is listed before the index is checked or built, so that the pass below
    // already covers it.
    if (!m_search.CheckPath())
        m_search.AddPath(DataFolder() + "/Emitter Libraries/Starter.lv3");
    CViewer* viewer = m_pApp != nullptr ? &m_pApp->Viewer() : gViewer;
    bool requested = false;
    // An empty state means that no finished build is on record, "NO" that one was begun and did
    // not succeed.
    if (viewer != nullptr && (viewer->m_strIndexState.empty() || viewer->m_strIndexState == "NO"))
    {
        // The alert has the one button: its answer is always to rebuild.
        LvAlert("Rebuild Index", "The emitter search index needs to be rebuilt.", "Rebuild Index");
        requested = true;
    }
    const bool modifier = m_pApp != nullptr && m_pApp->ModifierAtLaunch();
    if (m_search.NeedsRebuild(requested, modifier))
    {
        buildindexandkeywords();
    }
    else
    {
        // The cheaper way: only new and changed libraries are indexed again. The keywords are
        // loaded after the pass, so words it appended can be completed at once.
        StIndexWork work(m_pApp);
        m_search.SetProgressCallBack(this);
        m_search.CheckSumLib(1);
        m_search.SetProgressCallBack(nullptr);
        m_terms.LoadKeyWords();
    }
}

void SearchWindow::buildindexandkeywords()
{
    CViewer* viewer = m_pApp != nullptr ? &m_pApp->Viewer() : gViewer;
    StIndexWork work(m_pApp);
    // While this is set, StartSearch returns -1, so no query reads index files that are only half
    // written.
    m_bIndexing = true;
    m_nLastProgress = 0;
    // Marked stale first: a build that never ends is redone at the next start.
    if (viewer != nullptr)
    {
        viewer->m_strIndexState = "NO";
        viewer->SavePreferences();
    }
    m_search.SetProgressCallBack(this);
    // The window comes up at the start: the first library may take a while.
    StepProgress(0);
    const bool built = m_search.makeNewIndex();
    m_terms.LoadKeyWords();
    m_search.SetProgressCallBack(nullptr);
    // StepProgress removes the window itself above 99 per cent. This catches a build that stopped
    // short of that, for example one that could not make its files.
    if (m_pProgress != nullptr)
    {
        delete m_pProgress;
        m_pProgress = nullptr;
        m_pBar = nullptr;
    }
    // After a failed build the state stays "NO", so the next start asks for a rebuild again.
    if (viewer != nullptr && built)
    {
        viewer->m_strIndexState = "YES";
        viewer->SavePreferences();
    }
    m_bIndexing = false;
}

void SearchWindow::StepProgress(int percent)
{
    // The window opens only while progress is slow: a first step from 0 to 5 opens it, one from 0
    // to 34 does not. Once it is open, the size of the steps no longer matters. At 100 it is not
    // opened, as it would be deleted again below.
    if (m_pProgress == nullptr && percent - m_nLastProgress <= 9 && percent <= 99)
    {
        m_pProgress = new QWidget(nullptr, Qt::Dialog);
        m_pProgress->setWindowTitle("Building the Emitter Search Index");
        auto* layout = new QVBoxLayout(m_pProgress);
        layout->addWidget(new QLabel("Indexing the emitter libraries..."));
        m_pBar = new QProgressBar;
        m_pBar->setRange(0, 100);
        layout->addWidget(m_pBar);
        m_pProgress->resize(360, 90);
        PlaceOver(m_pProgress, IsVisible() ? m_pWindow : OwnerWindow());
        m_pProgress->show();
        m_pProgress->raise();
        ++m_nProgressShown;
    }
    if (m_pBar != nullptr)
    {
        m_pBar->setValue(percent);
        // The bar is repainted only when events run. User input is held back until the normal loop
        // returns, so no click can start other work in the middle of the build.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (percent > 99 && m_pProgress != nullptr)
    {
        delete m_pProgress;
        m_pProgress = nullptr;
        // The bar was deleted with its parent window. Both pointers must be cleared, because the
        // next call tests each of them.
        m_pBar = nullptr;
    }
    m_nLastProgress = percent;
}

void SearchWindow::PnP()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QWidget* SearchWindow::OwnerWindow() const
{
    return m_pApp != nullptr && m_pApp->GetWindow() != nullptr ? m_pApp->GetWindow()->GetWidget() : nullptr;
}

void SearchWindow::ShowSearchWindow()
{
    // This does the whole start-up on first use, index work included. When no index folder can be
    // had, m_pWindow stays null and nothing is shown.
    InitSearchWindow();
    if (m_pWindow == nullptr)
        return;
    // Only the first time: later it opens where the user left it.
    if (!m_bPlaced && !m_pWindow->isVisible())
    {
        m_bPlaced = true;
        PlaceOver(m_pWindow, OwnerWindow());
    }
    m_pWindow->show();
    m_pWindow->raise();
}

void SearchWindow::HideSearchWindow()
{
    if (m_pWindow != nullptr)
        m_pWindow->hide();
}

bool SearchWindow::IsVisible() const
{
    return m_pWindow != nullptr && m_pWindow->isVisible();
}

QImage SearchWindow::ThumbnailImage(uint32_t thumb)
{
    std::vector<uint8_t> bytes(kThumbBytes);
    // The stand-by icon goes through the same exchange of bytes below, so it has to be stored as
    // B, G, R, A too.
    if (!m_search.GetEmitterThumb(thumb, bytes.data()))
        std::copy(EMITTER_ICON.begin(), EMITTER_ICON.end(), bytes.begin());
    // Stored B, G, R, A: exchanging bytes 0 and 2 gives R, G, B, A.
    for (size_t i = 0; i < bytes.size(); i += 4)
        std::swap(bytes[i], bytes[i + 2]);
    // 48 pixels of 4 bytes make a row of 192, and 48 rows make the 9216 bytes. The QImage only
    // refers to the vector's memory, which ends with this method, so copy() is needed to give the
    // result its own pixels.
    return QImage(bytes.data(), 48, 48, 192, QImage::Format_RGBA8888).copy();
}

long SearchWindow::StartSearch()
{
    // A search is refused with -1, which differs from 0 for a search without matches. The receiver
    // lets events run, so a second call could otherwise refill m_results while the first is still
    // using it.
    if (m_pWindow == nullptr || m_bBusy || m_bIndexing)
        return -1;
    m_bBusy = true;
    m_pSearchButton->setEnabled(false);
    // The boxes say what to include, the flags what to leave out, so a cleared box sets a bit.
    // With both boxes cleared and "All words" chosen, options is 2 + 4 + 1 = 7.
    int options = 0;
    if (!m_pLv3->isChecked())
        options |= kSearchNoLv3;
    if (!m_pLvlElc->isChecked())
        options |= kSearchNoLvlElc;
    // The field's limit counts characters, this one UTF-8 bytes.
    const std::string text = m_pField->text().toStdString().substr(0, 1023);
    if (!text.empty())
    {
        if (m_pAndOr->currentIndex() == 0)
            options |= kSearchAllTerms;
        m_search.SetProgressCallBack(this);
        m_search.searchIndex(text, m_results, options);
    }
    else
    {
        m_search.SetProgressCallBack(this);
        // kSearchAllTerms stays off here whatever the combo box says: with it, a name would have
        // to match all 36 letters and digits instead of any one of them.
        m_search.searchIndex(kEveryName, m_results, options);
    }
    m_search.SetProgressCallBack(nullptr);
    const long count = static_cast<long>(m_results.size());
    m_pCount->setText(QString("%1 Emitters Found").arg(count));

    // With sorting on, setItem may move the row as soon as its sort column is filled, and the
    // remaining cells would land in another result's row.
    m_pList->setSortingEnabled(false);
    m_pList->clearContents();
    m_pList->setRowCount(static_cast<int>(count));
    for (int row = 0; row < static_cast<int>(count); ++row)
    {
        const SSearchReturn& r = m_results[static_cast<size_t>(row)];
        auto* icon = new QTableWidgetItem;
        icon->setIcon(QIcon(QPixmap::fromImage(ThumbnailImage(r.nThumb))));
        icon->setData(Qt::UserRole, row); // the result it shows, whatever the sorting
        const std::size_t slash = r.strPath.find_last_of('/');
        m_pList->setItem(row, kColIcon, icon);
        m_pList->setItem(row, kColName, new QTableWidgetItem(Q(r.strName)));
        m_pList->setItem(
            row, kColLibName,
            new QTableWidgetItem(Q(slash == std::string::npos ? r.strPath : r.strPath.substr(slash + 1))));
        m_pList->setItem(row, kColLibPath, new QTableWidgetItem(Q(r.strPath)));
    }
    m_pList->setSortingEnabled(true);
    m_pList->scrollToTop();
    m_pSearchButton->setEnabled(true);
    m_bBusy = false;
    return count;
}

void SearchWindow::OpenResult(int row)
{
    // The visible row changes with sorting, so the result is found through the index stored in the
    // icon cell. It is checked against m_results before use.
    QTableWidgetItem* item = m_pList->item(row, kColIcon);
    if (item == nullptr)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= static_cast<int>(m_results.size()))
        return;
    // A copy, so the record stays valid while the viewer opens the library, even if m_results
    // changes.
    const SSearchReturn r = m_results[static_cast<size_t>(index)];
    CViewer* viewer = m_pApp != nullptr ? &m_pApp->Viewer() : gViewer;
    if (viewer != nullptr)
        viewer->OpenEmitterLib(r.strPath, static_cast<int>(r.nFolder), static_cast<int>(r.nEmitter));
}

void SearchWindow::ChangeSearchRowSize()
{
    const int index = m_pSlider != nullptr ? std::clamp(m_pSlider->value(), 0, 2) : 0;
    // The top row has to be read before the heights change. rowAt gives -1 for an empty table, and
    // row 0 needs no scrolling, hence the test for more than 0 below.
    const int topRow = m_pList->rowAt(0);
    m_nRowIndex = index;
    m_pList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pList->verticalHeader()->setDefaultSectionSize(SEARCH_ROWS[index]);
    // The icon is 6 narrower and 2 lower than its cell, which leaves a margin around it at each of
    // the three sizes.
    m_pList->setColumnWidth(kColIcon, SEARCH_ICON_COLUMNS[index]);
    m_pList->setIconSize(QSize(SEARCH_ICON_COLUMNS[index] - 6, SEARCH_ROWS[index] - 2));
    // The same rows stay in view.
    if (topRow > 0)
        m_pList->scrollTo(m_pList->model()->index(topRow, 0), QAbstractItemView::PositionAtTop);
}

void SearchWindow::KeyReleased(int key)
{
    // Completion answers typing. A key let go after nothing was typed (Ctrl+A, whichever of
    // its two keys comes up last, Shift, Home) would otherwise put the text back with its own
    // selection over the one the user just made.
    if (!m_bEdited)
        return;
    // Cleared before the key is looked at, so a deletion uses up its edit too. Otherwise letting
    // go of Shift after Backspace would bring the deleted letters back.
    m_bEdited = false;
    switch (key)
    {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        break;
    }
    const std::string text = m_pField->text().toStdString();
    if (text.empty())
        return;
    const auto done = m_terms.CheckString(text);
    if (!done)
        return;
    m_pField->setText(Q(done->strText));
    // setSelection takes a start and a length, not an end: "spa" completed to "spark" has 3 and 5,
    // so 2 letters from position 3 are selected. The next letter typed replaces them.
    m_pField->setSelection(done->nSelStart, done->nSelEnd - done->nSelStart);
}

void SearchWindow::AddNewPath()
{
    LFileChooser chooser;
    chooser.SetTitle("Lumiscope");
    chooser.SetObjectFilter(CBasicApp::LibraryFilter());
    if (!chooser.AskChooseOneFile())
        return;
    m_search.AddPath(chooser.GetFilePath());
    FillPathList();
    // Indexing replaces the library the core holds, so the viewer's last one is opened again, if
    // there was one.
    if (m_pApp != nullptr && !m_pApp->Viewer().m_state.lastOpenFile.empty())
        m_pApp->Viewer().OpenLastEmitterLib();
}

void SearchWindow::FillPathList()
{
    // The list is filled anew from Paths() each time. RemoveSelectedPath hands its row number to
    // RemovePath as the line number, so the rows must keep the order of the lines, without sorting
    // or extra entries.
    m_pPathList->clear();
    for (const std::string& line : m_search.Paths())
        m_pPathList->addItem(Q(line));
}

void SearchWindow::ShowEditPathWindow()
{
    if (m_pEditPaths == nullptr)
        return;
    FillPathList();
    // Each time it opens, over the search window wherever that is now.
    if (!m_pEditPaths->isVisible())
        PlaceOver(m_pEditPaths, m_pWindow->isVisible() ? m_pWindow : OwnerWindow());
    m_pEditPaths->show();
    m_pEditPaths->raise();
}

void SearchWindow::RemoveSelectedPath()
{
    const int row = m_pPathList->currentRow();
    // currentRow is -1 when nothing is selected. Otherwise it counts from 0, as RemovePath does,
    // while GetPath counts from 1.
    if (row < 0)
        return;
    m_search.RemovePath(row);
    FillPathList();
}
