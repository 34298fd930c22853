/*
 * Moves keyframes between the model and the clipboard or a text file. FindTarget picks what is
 * edited; Import turns text into values and hands them to ReplaceKeys, while Export collects rows
 * with TargetRows and writes them out. Positions are evaluated by moving the real layer and object
 * to other frames, so each path ends by putting them back at the current frame. ReplaceKeys also
 * changes m_appSettings for a while and restores it before it returns.
 */
#include "CKeyframeTransfer.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "AtomicFile.h"
#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CExportDlg.h"
#include "CForce.h"
#include "CHostServices.h"
#include "CImportDlg.h"
#include "CKey.h"
#include "CLayer.h"
#include "CStageModel.h"
#include "LFileDialogs.h"
#include "LvGeometry.h"
#include "LvSettings.h"
#include "RenderFileBytes.h"

namespace
{
constexpr const char* kPositionStep = "Import Position Data";
constexpr const char* kOffsetStep = "Import Layer Offset Data";
constexpr const char* kAngleStep = "Import Layer Angle Data";

// Undo actions of the recorders: before and after, per kind of target.
struct SUndoActions
{
    EKeyTargetKind eKind;
    int nBefore;
    int nAfter;
    const char* pStep;
};
// The two layer kinds share action numbers and differ only in the step's text. UndoRecord searches
// by kind, so a new kind needs a row here or it gets an empty record.
const SUndoActions UNDO_ACTIONS[] = {
    {EKeyTargetKind::kLayerAngle, 23, 24, kAngleStep}, {EKeyTargetKind::kLayerOffset, 23, 24, kOffsetStep},
    {EKeyTargetKind::kEmitter, 2, 3, kPositionStep},   {EKeyTargetKind::kDeflector, 10, 11, kPositionStep},
    {EKeyTargetKind::kBlocker, 15, 16, kPositionStep}, {EKeyTargetKind::kForce, 20, 21, kPositionStep},
};

// Null for the layer kinds and for no target. ReplaceKeys and TargetRows use the result without a
// test, after handling those kinds themselves, so a new kind of object needs a case here.
CLvObArray* PathOf(const SKeyTarget& target)
{
    switch (target.eKind)
    {
    case EKeyTargetKind::kEmitter:
        return &static_cast<CEmitter*>(target.pObject)->m_arrKeys;
    case EKeyTargetKind::kDeflector:
        return &static_cast<CDeflector*>(target.pObject)->m_arrPath;
    case EKeyTargetKind::kBlocker:
        return &static_cast<CBlocker*>(target.pObject)->m_arrPath;
    case EKeyTargetKind::kForce:
        return &static_cast<CForce*>(target.pObject)->m_arrPath;
    default:
        return nullptr;
    }
}

// Moves the target object to a frame and reads where it is.
void ObjectAt(const SKeyTarget& target, int frame, float& x, float& y)
{
    // Evaluating has a side effect: the object stays at the frame asked for. For kinds without an
    // object x and y keep the caller's values, which is why callers set them to 0 first.
    switch (target.eKind)
    {
    case EKeyTargetKind::kEmitter: {
        auto* e = static_cast<CEmitter*>(target.pObject);
        e->GotoFrame(frame, 1, 1.0f);
        x = e->m_fX;
        y = e->m_fY;
        break;
    }
    case EKeyTargetKind::kDeflector:
    case EKeyTargetKind::kBlocker: {
        auto* p = static_cast<CKeyedPolygon*>(target.pObject);
        if (target.eKind == EKeyTargetKind::kBlocker)
            static_cast<CBlocker*>(p)->GotoFrame(frame);
        else
            static_cast<CDeflector*>(p)->GotoFrame(frame);
        x = p->m_fX;
        y = p->m_fY;
        break;
    }
    case EKeyTargetKind::kForce: {
        auto* f = static_cast<CForce*>(target.pObject);
        f->GotoFrame(frame);
        x = f->m_fX;
        y = f->m_fY;
        break;
    }
    default:
        break;
    }
}

// The array holds plain pointers and the keys belong to it, so they are deleted before the
// pointers are dropped.
void DeleteKeys(CLvObArray& keys)
{
    for (int i = 0; i < keys.GetSize(); ++i)
        delete keys[i];
    keys.RemoveAll();
}

float FromThousandths(int32_t v)
{
    // A double holds every 32-bit integer exactly, a float only up to 16,777,216. Converting to
    // float before the division would already change a value such as 16777.217.
    return static_cast<float>(static_cast<double>(v) / 1000.0);
}

void KeepPath(CLvString& kept, const std::string& path)
{
    // A path over the limit is not cut short; the setting keeps its earlier value.
    if (path.size() <= CKeyframeTransfer::kMaxKeptPath)
        kept = path.c_str();
}

// Folders, and files whose names end in ".txt" in any case.
LFileFilter textFilter()
{
    return LvSuffixFilter({".txt"});
}

bool Message(const char* text)
{
    return AfxMessageBox(text, kMsgBoxOKCancel) == kMsgBoxOK;
}
} // namespace

// A selected angle or offset row wins over any selected object, and angle wins over offset.
// Otherwise the current indices are tried in the order emitter, deflector, blocker, force. Without
// a usable selection the returned target has no layer.
SKeyTarget CKeyframeTransfer::FindTarget(CStageModel& model, bool bAngleRow, bool bOffsetRow)
{
    SKeyTarget target;
    CLayer* layer = model.GetCurrentLayer();
    if (layer == nullptr)
        return target;
    target.pLayer = layer;
    if (bAngleRow || bOffsetRow)
    {
        target.eKind = bAngleRow ? EKeyTargetKind::kLayerAngle : EKeyTargetKind::kLayerOffset;
        target.nIndex = model.m_nCurLayer;
        return target;
    }
    const struct
    {
        int nIndex;
        CLvObArray& arr;
        EKeyTargetKind eKind;
    } objects[] = {
        {model.m_nCurEmitter, layer->m_arrEmitters, EKeyTargetKind::kEmitter},
        {model.m_nCurDeflector, layer->m_arrDeflectors, EKeyTargetKind::kDeflector},
        {model.m_nCurBlocker, layer->m_arrBlockers, EKeyTargetKind::kBlocker},
        {model.m_nCurForce, layer->m_arrForces, EKeyTargetKind::kForce},
    };
    for (const auto& o : objects)
    {
        if (o.nIndex == -1)
            continue;
        // An index the layer does not hold names nothing, rather than another object.
        if (o.nIndex >= 0 && o.nIndex < o.arr.GetSize() && o.arr[o.nIndex] != nullptr)
        {
            target.eKind = o.eKind;
            target.pObject = o.arr[o.nIndex];
            target.nIndex = o.nIndex;
        }
        // The first index other than -1 decides, even when it is out of range: a stale emitter
        // index gives no target and does not fall through to the deflector.
        break;
    }
    // The layer was filled in before the search, and GotoCurrentFrame goes by pLayer alone, so a
    // failed search must clear it.
    if (!target.IsValid())
        target.pLayer = nullptr;
    return target;
}

SKeyUndoRecord CKeyframeTransfer::UndoRecord(const SKeyTarget& target, bool bAfter)
{
    for (const SUndoActions& a : UNDO_ACTIONS)
    {
        if (a.eKind == target.eKind)
            return {bAfter ? a.nAfter : a.nBefore, a.pStep};
    }
    return {};
}

// Deletes the target's keys and adds one for each value, in the order given. An empty list leaves
// the old keys alone. The two flags matter only for objects on a layer; a layer's own angle or
// offset keys are taken as read.
void CKeyframeTransfer::ReplaceKeys(CStageModel& model, const SKeyTarget& target,
                                    const std::vector<SKeyTextValue>& values, bool bRotate,
                                    bool bSubtractOffset)
{
    if (!target.IsValid() || values.empty())
        return;
    CLayer* layer = target.pLayer;
    const int current = m_appSettings.m_nCurrentFrame;
    // Kept for the last line of the method. A return added in between would leave the user's
    // preference switched off.
    const unsigned char curved = m_appSettings.m_bPathKeysCurved;
    // Imported keys get linear controls whatever the preference says.
    m_appSettings.m_bPathKeysCurved = 0;
    // Halved as integers, as in TargetRows: a stage 1921 wide gives 960 in both, so a position
    // exported and imported again does not drift by half a pixel.
    const float halfW = static_cast<float>(model.m_nStageWidth / 2);
    const float halfH = static_cast<float>(model.m_nStageHeight / 2);

    switch (target.eKind)
    {
    case EKeyTargetKind::kLayerAngle:
        DeleteKeys(layer->m_arrAngleKeys);
        for (const SKeyTextValue& v : values)
            layer->AddAngleKey(v.nFrame, FromThousandths(v.nFirst));
        layer->GotoFrameAngle(current);
        break;
    case EKeyTargetKind::kLayerOffset:
        DeleteKeys(layer->m_arrOffsetKeys);
        for (const SKeyTextValue& v : values)
        {
            m_appSettings.m_nCurrentFrame = v.nFrame;
            // Stage pixels become distances from the centre: on a stage 1920 wide, 1060000
            // thousandths is 1060, and less 960 the key lies at 100.
            layer->AddKey(v.nFrame, FromThousandths(v.nFirst) - halfW, FromThousandths(v.nSecond) - halfH);
        }
        m_appSettings.m_nCurrentFrame = current;
        layer->GotoFrameOffset(current);
        break;
    default: {
        CLvObArray* path = PathOf(target);
        DeleteKeys(*path);
        for (const SKeyTextValue& v : values)
        {
            m_appSettings.m_nCurrentFrame = v.nFrame;
            // Layer coordinates are about the stage centre, and the layer is drawn turned by
            // its angle there: a stage point comes back into the layer turned the other way.
            float x = FromThousandths(v.nFirst) - halfW;
            float y = FromThousandths(v.nSecond) - halfH;
            if (bRotate)
            {
                // The layer's angle may itself be keyed, so it is evaluated at this key's frame
                // before m_fAngle is read.
                layer->GotoFrameAngle(v.nFrame);
                float rx = 0, ry = 0;
                Lv_RotatePoint(x, y, -layer->m_fAngle, rx, ry);
                x = rx;
                y = ry;
            }
            // Taken off after the turn, in the layer's own directions. With the steps swapped the
            // offset would be turned along with the point.
            if (bSubtractOffset)
            {
                layer->GotoFrameOffset(v.nFrame);
                x -= layer->m_fOffsetX;
                y -= layer->m_fOffsetY;
            }
            switch (target.eKind)
            {
            case EKeyTargetKind::kEmitter:
                static_cast<CEmitter*>(target.pObject)->AddKey(v.nFrame, x, y);
                break;
            case EKeyTargetKind::kDeflector:
                static_cast<CDeflector*>(target.pObject)->AddKey(v.nFrame, x, y);
                break;
            case EKeyTargetKind::kBlocker:
                // The bitmap is rebuilt once at the end, not once a key.
                static_cast<CBlocker*>(target.pObject)->CKeyedPolygon::AddKey(v.nFrame, x, y);
                break;
            default:
                static_cast<CForce*>(target.pObject)->AddKey(v.nFrame, x, y);
                break;
            }
        }
        m_appSettings.m_nCurrentFrame = current;
        // The loop may have left the layer at the last key's frame, and the object's position must
        // now come from the new keys.
        GotoCurrentFrame(target, current);
        if (target.eKind == EKeyTargetKind::kBlocker)
            static_cast<CBlocker*>(target.pObject)->UpdateImage();
        break;
    }
    }
    m_appSettings.m_bPathKeysCurved = curved;
}

// Brings the layer's offset and angle, and the object if there is one, to a frame. Export calls it
// after baking and ReplaceKeys after adding an object's keys.
void CKeyframeTransfer::GotoCurrentFrame(const SKeyTarget& target, int frame)
{
    if (target.pLayer == nullptr)
        return;
    target.pLayer->GotoFrameOffset(frame);
    target.pLayer->GotoFrameAngle(frame);
    if (target.pObject != nullptr)
    {
        // The position is thrown away; the call is made for its effect of moving the object.
        float x = 0, y = 0;
        ObjectAt(target, frame, x, y);
    }
}

// Appends the target's rows and returns false only when BakePathRows finds too many. The layer and
// object may be left at the last frame evaluated, so the caller has to move them back. Layer
// targets ignore bSubtractOffset and write one row a key.
bool CKeyframeTransfer::TargetRows(CStageModel& model, const SKeyTarget& target, bool bSubtractOffset,
                                   std::vector<SKeyTextRow>& rows)
{
    const int halfW = model.m_nStageWidth / 2;
    const int halfH = model.m_nStageHeight / 2;
    switch (target.eKind)
    {
    case EKeyTargetKind::kNone:
        return true;
    case EKeyTargetKind::kLayerAngle:
        CKeyframeText::AngleRows(target.pLayer->m_arrAngleKeys, rows);
        return true;
    case EKeyTargetKind::kLayerOffset:
        CKeyframeText::OffsetRows(target.pLayer->m_arrOffsetKeys, halfW, halfH, rows);
        return true;
    default: {
        CLayer* layer = target.pLayer;
        const auto offsetAt = [layer](int frame, float& x, float& y) {
            layer->GotoFrameOffset(frame);
            x = layer->m_fOffsetX;
            y = layer->m_fOffsetY;
        };
        // The null pointer makes an empty function, which BakePathRows takes as no offset to
        // subtract.
        return CKeyframeText::BakePathRows(
            *PathOf(target), halfW, halfH,
            [&target](int frame, float& x, float& y) { ObjectAt(target, frame, x, y); },
            bSubtractOffset ? std::function<void(int, float&, float&)>(offsetAt) : nullptr, rows);
    }
    }
}

// An empty string means the user cancelled, and Import then stops without a message.
// ChooseSaveFile answers Export the same way.
std::string CKeyframeTransfer::ChooseTextFile(const std::string& startPath)
{
    LFileChooser chooser;
    chooser.SetTitle("Select A Text File");
    chooser.SetDefaultLocation(startPath);
    chooser.SetObjectFilter(textFilter());
    return chooser.AskChooseOneFile() ? chooser.GetFilePath() : std::string();
}

std::string CKeyframeTransfer::ChooseSaveFile(const std::string& startPath, const std::string& defaultName)
{
    LFileDesignator designator;
    designator.SetTitle("Save A Text File");
    designator.SetDefaultLocation(startPath);
    // Import lists only text files.
    if (m_appSettings.m_bAppendExtension)
        designator.SetFileExtension(".txt");
    return designator.AskDesignateFile(defaultName) ? designator.GetFilePath() : std::string();
}

std::string CKeyframeTransfer::ClipboardBytes()
{
    const QByteArray bytes = QGuiApplication::clipboard()->text().toUtf8();
    // Copied by length, so a zero byte inside the text does not end it early.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

void CKeyframeTransfer::SetClipboardBytes(const std::string& bytes)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// Bytes is emptied first, so a failed read never leaves earlier content in it. Through pTooLarge
// the caller can tell a file over the limit from one that could not be read.
bool CKeyframeTransfer::ReadTextFile(const std::string& path, std::string& bytes, bool* pTooLarge)
{
    std::vector<uint8_t> read;
    std::string why;
    bytes.clear();
    if (!ReadSmallFile(path, kMaxTextFileBytes, read, why, pTooLarge))
        return false;
    bytes.assign(read.begin(), read.end());
    return true;
}

bool CKeyframeTransfer::WriteTextFile(const std::string& path, const std::string& bytes, std::string* pError)
{
    return SaveFileAtomically(path, bytes.data(), bytes.size(), pError);
}

// Every check that can refuse the data comes before recordUndo and ReplaceKeys, so a cancelled or
// refused import leaves the keys as they were and records no undo step.
void CKeyframeTransfer::Import(CStageModel& model, const SKeyTarget& target, const SKeyTransferHost& host)
{
    if (!target.IsValid())
        return;
    CImportDlg::SChoice choice;
    if (!CImportDlg::Ask(host.pCommander, target.IsLayer(), choice))
        return;

    SKeyTextReadOptions options;
    options.bAngle = target.eKind == EKeyTargetKind::kLayerAngle;
    options.bZColumn = choice.nSource == CImportDlg::kClipboardWithZ;
    options.bFlipY = choice.bFlip;
    options.nStageHeight = model.m_nStageHeight;
    std::vector<SKeyTextValue> values;
    std::string bytes;
    if (choice.nSource == CImportDlg::kTextFile)
    {
        const std::string start = static_cast<const char*>(m_appSettings.m_strFolder4);
        const std::string path = host.chooseTextFile ? host.chooseTextFile(start) : ChooseTextFile(start);
        if (path.empty())
            return;
        // Remembered before the file is read, so the next dialog starts there even when this file
        // is refused.
        KeepPath(m_appSettings.m_strFolder4, path);
        bool bTooLarge = false;
        if (!ReadTextFile(path, bytes, &bTooLarge))
        {
            Message(bTooLarge ? CKeyframeText::kTooLargeToImport : CKeyframeText::kErrorOpening);
            return;
        }
        std::string problem;
        // ReadFile reports either a bad line or success. A file without a single row is a success
        // with no values and is caught by MakeKeyFrames further down.
        if (CKeyframeText::ReadFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, options,
                                    values, &problem) == CKeyframeText::kReadBadLine)
        {
            Message(problem.c_str());
            return;
        }
    }
    else
    {
        bytes = ClipboardBytes();
        std::string problem;
        switch (CKeyframeText::ReadClipboard({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                             options, values, &problem))
        {
        case CKeyframeText::kReadBadLine:
            Message(problem.c_str());
            return;
        case CKeyframeText::kReadNoData:
            Message(CKeyframeText::kNoClipboardData);
            return;
        case CKeyframeText::kReadInvalid:
            Message(CKeyframeText::kInvalidClipboard);
            return;
        default:
            break;
        }
    }
    // Counted before MakeKeyFrames, which can still add one row at frame 0, so a target may get
    // one key more than the limit.
    if (values.size() > CKeyframeText::kMaxImportRows)
    {
        Message(CKeyframeText::kTooManyRowsToImport);
        return;
    }
    const auto askZeroBased = [] {
        return AfxMessageBox(CKeyframeText::kFirstFrameQuestion, kMsgBoxYesNo) == kMsgBoxOK;
    };
    // The question is put only when the first frame is neither 0 nor 1. Data starting at frame 5
    // gets a copy of its first row at 0; if it counts from one, 5 then becomes 4 and the copy
    // stays at 0.
    if (CKeyframeText::MakeKeyFrames(values, askZeroBased) != CKeyframeText::kReadOK)
    {
        Message(CKeyframeText::kNoValidData);
        return;
    }

    // The first record has to be taken while the old keys still exist, the second once the new
    // ones are in place.
    if (host.recordUndo)
        host.recordUndo(target, UndoRecord(target, false), false);
    ReplaceKeys(model, target, values, choice.bAngle, choice.bOffset);
    if (host.recordUndo)
        host.recordUndo(target, UndoRecord(target, true), true);
    if (host.importDone)
        host.importDone();
}

void CKeyframeTransfer::Export(CStageModel& model, const SKeyTarget& target, const SKeyTransferHost& host)
{
    if (!target.IsValid())
        return;
    CExportDlg::SChoice choice;
    if (!CExportDlg::Ask(host.pCommander, target.eKind == EKeyTargetKind::kLayerOffset, choice))
        return;
    const int current = m_appSettings.m_nCurrentFrame;
    const bool angle = target.eKind == EKeyTargetKind::kLayerAngle;
    std::vector<SKeyTextRow> rows;
    const bool baked = TargetRows(model, target, choice.bOffset, rows);
    // Done before the result is looked at, so the layer and object return to the current frame
    // also when the path was too long to bake.
    GotoCurrentFrame(target, current);
    if (!baked)
    {
        Message(CKeyframeText::kTooManyRows);
        return;
    }
    // Any destination other than the file goes to the clipboard, and the export ends there without
    // touching the remembered folder.
    if (choice.nDestination != kKeyTextFile)
    {
        SetClipboardBytes(CKeyframeText::WriteClipboard(static_cast<EKeyTextDestination>(choice.nDestination),
                                                        angle, m_appSettings.m_nFps, model.m_nStageWidth,
                                                        model.m_nStageHeight, rows));
        return;
    }
    const std::string start = static_cast<const char*>(m_appSettings.m_strFolder5);
    const std::string path = host.chooseSaveFile ? host.chooseSaveFile(start, CKeyframeText::kDefaultFileName)
                                                 : ChooseSaveFile(start, CKeyframeText::kDefaultFileName);
    if (path.empty())
        return;
    std::string error;
    if (!WriteTextFile(path, CKeyframeText::WriteFile(angle, rows), &error))
    {
        Message((std::string(CKeyframeText::kErrorWriting) + ": " + error).c_str());
        return;
    }
    // Import and export remember separate paths. This one is kept only after the write succeeded,
    // so a failed export does not change where the next dialog starts.
    KeepPath(m_appSettings.m_strFolder5, path);
}
