#include "LFileDialogs.h"
#include "LWindow.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QApplication>
#include <QFontMetrics>
#include <QVBoxLayout>

#include "CDialog.h"
#include "CMessageDlg.h"
#include "NumberedFiles.h"
#include "AtomicFile.h"
#include "PathForms.h"
#include "UModalScript.h"

namespace fs = std::filesystem;

namespace
{
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

constexpr int kPreviewSize = 160;

// Asks the program's filter about every row the dialog's file system model offers.
class CObjectFilterProxy : public QSortFilterProxyModel
{
public:
    explicit CObjectFilterProxy(LFileFilter filter, QObject* parent)
        : QSortFilterProxyModel(parent), m_filter(std::move(filter))
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        auto* model = dynamic_cast<QFileSystemModel*>(sourceModel());
        if (model == nullptr)
            return true;
        const QModelIndex index = model->index(row, 0, parent);
        return m_filter(model->filePath(index).toStdString(), model->isDir(index));
    }

private:
    LFileFilter m_filter;
};

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    if (suffix.size() > text.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
}

// Shown over the dialog, which stays: the typed name is the user's to change.
void RefuseTypedName(std::string why)
{
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    AfxMessageBox((why + ". Choose another name.").c_str(), kMessageOKOnly);
}

// The save dialog that puts the caller's extension on the typed name before Qt's own accept looks
// for a file to ask about. Qt's default suffix would do it only for names without any dot, and
// without heeding case; the caller's rule is applied instead. The field shows the name that is
// asked about and written. A name no writer would take is refused here, with the reason, rather
// than asked about and then refused once the user has said Yes.
class CSaveFileDialog : public QFileDialog
{
public:
    CSaveFileDialog(QWidget* parent, std::string extension, bool bNumbered)
        : QFileDialog(parent), m_strExtension(std::move(extension)), m_bNumbered(bNumbered)
    {
        qApp->installEventFilter(this);
    }

    // Qt's question about replacing a file takes this dialog's title, but sizes itself to its
    // short text alone: the window manager then cut the title to "Save Lu… ject File". The box
    // is made wide enough for it before it sizes itself, as it shows.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched);
                box != nullptr && box->parentWidget() == this)
                if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
                {
                    QFont titleFont = box->font();
                    titleFont.setBold(true);
                    // The title bar's buttons and margins, and the box's icon and margins.
                    constexpr int kTitleBarExtras = 140;
                    constexpr int kBoxExtras = 100;
                    const int nNeeded = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) +
                                        kTitleBarExtras - kBoxExtras;
                    label->setMinimumWidth(std::max(label->minimumWidth(), nNeeded));
                }
        return QFileDialog::eventFilter(watched, event);
    }

    void accept() override
    {
        m_bAsked = false;
        if (acceptMode() == QFileDialog::AcceptSave && !CheckTypedName())
            return;
        if (!m_bAsked)
        {
            QFileDialog::accept();
            return;
        }
        const bool bConfirms = !testOption(QFileDialog::DontConfirmOverwrite);
        setOption(QFileDialog::DontConfirmOverwrite, true);
        QFileDialog::accept();
        setOption(QFileDialog::DontConfirmOverwrite, !bConfirms);
    }

private:
    // False when the typed name cannot be saved under: that is said, and the dialog stays.
    bool CheckTypedName()
    {
        auto* field = findChild<QLineEdit*>("fileNameEdit");
        if (field == nullptr)
            return true;
        const QString typed = field->text();
        if (typed.isEmpty() || typed == ".." || typed.contains('"'))
            return true;
        const std::string full =
            (typed.startsWith('/') ? typed : directory().absoluteFilePath(typed)).toStdString();
        std::error_code ec;
        // A folder's name is walked into, as Qt does.
        if (fs::is_directory(full, ec))
            return true;
        if (!m_strExtension.empty() && !AddExtensionToTypedName(*field, typed, full))
            return false;
        const std::string named = AddExtension(full, m_strExtension);
        if (m_bNumbered)
        {
            // The numbered files' own names are looked at once the range is known; the shortest
            // of them is four digits longer than the name.
            if (const std::string why = LvWhyNoRoomForNumber(named); !why.empty())
            {
                RefuseTypedName(why);
                return false;
            }
            return true;
        }
        if (fs::exists(fs::symlink_status(named, ec)))
            if (const std::string why = WhyNotReplaceable(named); !why.empty())
            {
                RefuseTypedName(RefusedTargetText(named, why));
                return false;
            }
        return AskAboutFollowedLink(named);
    }

    // Qt's question would name the link, but the save replaces the file at its end, so the
    // question names that file, in Qt's words; Qt does not ask again.
    bool AskAboutFollowedLink(const std::string& named)
    {
        std::error_code ec;
        if (!fs::is_symlink(named, ec))
            return true;
        const std::string end = ResolvedTarget(named);
        if (end == named || !fs::exists(end, ec))
            return true;
        const std::string text = fs::path(named).filename().string() + " is a link to " + end +
                                 ", which already exists.\rDo you want to replace it?";
        if (AfxMessageBox(text.c_str(), 1) != kDialogOK)
            return false;
        m_bAsked = true;
        return true;
    }

    // False when the typed name cannot take the extension: that is said, and the dialog stays.
    bool AddExtensionToTypedName(QLineEdit& field, const QString& typed, const std::string& full)
    {
        if (!LvNameTakesExtension(full, m_strExtension))
            return false;
        const std::string named = AddExtension(full, m_strExtension);
        if (named == full)
            return true;
        // Qt would walk into a folder that bears the name with the extension, and the save would
        // seem to have done nothing.
        if (!LvNamedFileIsNoFolder(named))
            return false;
        // A row the user picked in the list would stand for the name in Qt's accept: the name in
        // the field is the one meant.
        if (auto* list = findChild<QListView*>("listView");
            list != nullptr && list->selectionModel() != nullptr)
            list->selectionModel()->clearSelection();
        // The typed name's trailing dot, when there was one, became the extension's.
        const std::size_t kept = named.size() - m_strExtension.size();
        field.setText(typed.left(typed.size() - static_cast<int>(full.size() - kept)) +
                      QString::fromStdString(m_strExtension));
        return true;
    }

    std::string m_strExtension;
    bool m_bNumbered = false;
    // The typed name's question was asked here, for this accept.
    bool m_bAsked = false;
};

// Sets a scope's focus lock like a modal dialog does.
class StFileDialogFocus
{
public:
    StFileDialogFocus() : m_bWas(gFocusLocked) { gFocusLocked = true; }
    ~StFileDialogFocus() { gFocusLocked = m_bWas; }
    StFileDialogFocus(const StFileDialogFocus&) = delete;
    StFileDialogFocus& operator=(const StFileDialogFocus&) = delete;

private:
    bool m_bWas;
};
} // namespace

LFileFilter LvSuffixFilter(std::vector<std::string> suffixes)
{
    return [suffixes = std::move(suffixes)](const std::string& path, bool bFolder) {
        if (bFolder)
            return true;
        return std::any_of(suffixes.begin(), suffixes.end(),
                           [&](const std::string& suffix) { return EndsWithNoCase(path, suffix); });
    };
}

bool LvAskReplaceNumberedFiles(const std::vector<SNumberedFile>& existing)
{
    if (existing.empty())
        return true;
    if (std::string refused = RefusedNumberedFile(existing); !refused.empty())
    {
        refused[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(refused[0])));
        AfxMessageBox((refused + ".").c_str(), kMessageOKOnly);
        return false;
    }
    return AfxMessageBox(ReplaceFramesQuestion(existing).c_str(), 1) == kDialogOK;
}

bool LvNameTakesExtension(const std::string& path, const std::string& extension)
{
    std::string why = WhyNoRoomForExtension(path, extension);
    if (why.empty())
        return true;
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    AfxMessageBox((why + ". Choose a shorter name.").c_str());
    return false;
}

bool LvNamedFileIsNoFolder(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return true;
    AfxMessageBox(("\"" + fs::path(path).filename().string() +
                   "\" is a folder, so nothing can be saved under that name. Choose another name.")
                      .c_str(),
                  kMessageOKOnly);
    return false;
}

std::string LvWhyNoRoomForNumber(const std::string& path)
{
    constexpr std::size_t kDigits = 4;
    const std::size_t slash = path.rfind('/');
    const std::size_t length = path.size() - (slash == std::string::npos ? 0 : slash + 1);
    if (length + kDigits <= NAME_MAX)
        return {};
    return "the name " + path.substr(slash == std::string::npos ? 0 : slash + 1) +
           " is too long to take a frame number: a file name has at most " + std::to_string(NAME_MAX) +
           " bytes";
}

bool LvRunFilePreview(const LFilePreviewProc& preview, const std::string& path, SFilePreview& outPreview)
{
    outPreview = {};
    if (!preview || path.empty())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    // A preview reads a file the user merely pointed at: whatever it throws must not end
    // the dialog.
    try
    {
        return preview(path, outPreview);
    }
    catch (...)
    {
        outPreview = {};
        return false;
    }
}

LFileDialogBase::LFileDialogBase() = default;
LFileDialogBase::~LFileDialogBase() = default;

void LFileDialogBase::AddPreviewWidget(QFileDialog& dialog)
{
    auto* box = new QWidget(&dialog);
    box->setObjectName("lvFilePreview");
    auto* column = new QVBoxLayout(box);
    auto* picture = new QLabel(box);
    picture->setObjectName("lvFilePreviewImage");
    picture->setFixedSize(kPreviewSize, kPreviewSize);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameShape(QFrame::StyledPanel);
    auto* text = new QLabel(box);
    text->setObjectName("lvFilePreviewText");
    text->setWordWrap(true);
    text->setFixedWidth(kPreviewSize);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(picture);
    column->addWidget(text, 1);
    if (auto* grid = dynamic_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (dialog.layout() != nullptr)
        dialog.layout()->addWidget(box);

    QObject::connect(&dialog, &QFileDialog::currentChanged, box, [this, picture, text](const QString& path) {
        SFilePreview shown;
        LvRunFilePreview(m_preview, path.toStdString(), shown);
        if (shown.image.isNull())
            picture->clear();
        else
            picture->setPixmap(QPixmap::fromImage(shown.image.scaled(
                kPreviewSize, kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        text->setText(Q(shown.strText));
    });
}

bool LFileDialogBase::Run(bool bSave, ResIDT scriptID, const std::string& defaultName)
{
    CSaveFileDialog dialog(LWindow::DialogParent(), bSave ? m_strExtension : std::string(), m_bNumbered);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (m_bNumbered)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!m_strTitle.empty())
        dialog.setWindowTitle(Q(m_strTitle));

    std::string folder = m_strDefaultLocation;
    std::string name = defaultName;
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec))
    {
        const fs::path location(folder);
        if (name.empty() && (bSave || fs::is_regular_file(location, ec)))
            name = location.filename().string();
        folder = location.parent_path().string();
    }
    if (!folder.empty() && fs::is_directory(folder, ec))
        dialog.setDirectory(Q(folder));
    if (!name.empty())
        dialog.selectFile(Q(name));

    if (m_filter)
        dialog.setProxyModel(new CObjectFilterProxy(m_filter, &dialog));
    if (m_preview)
        AddPreviewWidget(dialog);

    m_strPath.clear();
    if (UModalScript::IsActive())
    {
        UModalScript::RecordShownFileDialog(scriptID, m_strTitle);
        auto answer = UModalScript::TakeFileAnswer();
        if (!answer)
            return false;
        if (answer->inspect)
            answer->inspect(dialog);
        if (!answer->strPath)
            return false;
        m_strPath = *answer->strPath;
        // The scripted answer stands for what the dialog gives back.
        if (bSave && !m_strPath.empty() && !fs::is_directory(m_strPath, ec))
        {
            if (!LvNameTakesExtension(m_strPath, m_strExtension))
                return false;
            const std::string named = AddExtension(m_strPath, m_strExtension);
            if (named != m_strPath && !LvNamedFileIsNoFolder(named))
                return false;
            m_strPath = named;
        }
        return true;
    }

    StFileDialogFocus focus;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    m_strPath = files.front().toStdString();
    return !m_strPath.empty();
}

SFilePreview LvMakeFilePreview(const std::uint8_t* rgba, int width, int height, QSize drawn,
                               const std::vector<std::string>& lines)
{
    SFilePreview preview;
    const QImage image(rgba, width, height, width * 4, QImage::Format_RGBA8888);
    preview.image = image.scaled(std::max(1, drawn.width()), std::max(1, drawn.height()),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const std::string& line : lines)
        preview.strText += (preview.strText.empty() ? "" : "\n") + line;
    return preview;
}
