/*
 * Lets the user pick a super emitter in a modal dialog and hands back its emitter and layer
 * indices. Register ties the layout and both pane classes to their IDs, so it has to run before
 * Choose. Choose runs a local CDialog that fills the table from the stage when it opens and reads
 * the selected row back on OK. The rows carry indices into the stage's arrays, so those arrays
 * must keep their order while the dialog is open.
 */
#include "CSuperEmitterListDlg.h"

#include <QPainter>

#include "CDialog.h"
#include "CEmitter.h"
#include "CLayer.h"
#include "CStageModel.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
SPaneSpec ChooserLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d =
        U::Pane(CSuperEmitterListDlg::class_ID, kPaneIDNone, QRect(0, 0, 320, 340), "Add to Super Emitter");
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(16, 12, 288, 20), "Choose a super emitter:"));
    d.arrSubPanes.push_back(
        U::Pane(CSuperEmitterTable::class_ID, CSuperEmitterListDlg::kPaneTree, QRect(16, 36, 288, 240)));
    U::AddOkCancel(d);
    return d;
}
} // namespace

CSuperEmitterTable::CSuperEmitterTable(const SPaneSpec& spec, LView* super) : LHierarchyTable(spec, super)
{
    SetRowGeometry(15, 16, 16);
}

void CSuperEmitterTable::RebuildTree(CStageModel& stage)
{
    // Paired with EndDeferAdjustment at the end; a return added between the two would leave the
    // deferral open.
    DeferAdjustment();
    Rows().RemoveAllRows();
    // Layers and emitters are both added from the last index to the first: three layers are added
    // as 2, 1, 0. Each row still stores the real array index, so the display order does not matter
    // to the caller.
    for (int l = stage.m_layers.GetSize() - 1; l >= 0; --l)
    {
        auto* layer = static_cast<CLayer*>(stage.m_layers[l]);
        STableItem item;
        item.kind = kLayerRow;
        item.SetName(static_cast<const char*>(layer->m_strName), kMaxName);
        item.layer = l;
        // UpdateValues copies object out as the emitter, so a chosen layer row gives emitter -1
        // together with a valid layer.
        item.object = item.subObject = item.subSubObject = -1;
        const int layerRow = Rows().AddRow(0, &item, sizeof(item));
        for (int e = layer->m_arrEmitters.GetSize() - 1; e >= 0; --e)
        {
            auto* em = static_cast<CEmitter*>(layer->m_arrEmitters[e]);
            if (!em->m_bSuperEmitter)
                continue;
            STableItem row;
            row.kind = kSuperRow;
            row.SetName(static_cast<const char*>(em->m_strName), kMaxName);
            row.layer = l;
            row.object = e;
            row.subObject = row.subSubObject = -1;
            Rows().AddRow(layerRow, &row, sizeof(row));
        }
    }
    EndDeferAdjustment();
}

void CSuperEmitterTable::UpdateValues(int* emitter, int* layer) const
{
    STableItem item;
    if (!Rows().GetRowData(Rows().GetSelected(), &item, sizeof(item)))
        return;
    *emitter = item.object;
    *layer = item.layer;
}

void CSuperEmitterTable::DrawCell(QPainter& painter, int wideOpen, const QRect& cell)
{
    STableItem item;
    if (!Rows().GetRowData(wideOpen, &item, sizeof(item)))
        return;
    const QRect icon = GetIconRect(wideOpen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(item.kind == kLayerRow ? QColor(63, 111, 181) : QColor(208, 80, 30));
    painter.setPen(Qt::NoPen);
    if (item.kind == kLayerRow)
        painter.drawRect(icon.adjusted(2, 4, -2, -4));
    else
        painter.drawEllipse(icon.adjusted(3, 3, -3, -3));
    painter.setPen(GetWidget()->palette().color(wideOpen == GetSelectedRow() ? QPalette::HighlightedText
                                                                             : QPalette::Text));
    const QFontMetrics fm(painter.font());
    // Centres the text vertically. With a cell 15 high, ascent 10 and descent 3, the baseline is
    // (15 - 10 + 3) / 2 = 4 above the lower edge, leaving one pixel free above and below. The + 1
    // is there because QRect::bottom() is the last row inside the rectangle.
    const int baseline = cell.bottom() + 1 - (cell.height() - fm.ascent() + fm.descent()) / 2;
    painter.drawText(icon.right() + 5, baseline, QString::fromStdString(item.GetName()));
}

CSuperEmitterListDlg::CSuperEmitterListDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super)
{
}

void CSuperEmitterListDlg::Register()
{
    URegistrar::RegisterClass<CSuperEmitterListDlg>(class_ID);
    URegistrar::RegisterClass<CSuperEmitterTable>(CSuperEmitterTable::class_ID);
    UReanimator::RegisterLayout(kResID, ChooserLayout);
}

void CSuperEmitterListDlg::DoInit(CStageModel& stage)
{
    m_pTable = FindRequiredPane<CSuperEmitterTable>(kPaneTree);
    m_pTable->RebuildTree(stage);
}

bool CSuperEmitterListDlg::Choose(LCommander* commander, CStageModel* stage, int& emitter, int& layer)
{
    if (stage == nullptr)
        return false;
    class CRun : public CDialog
    {
    public:
        CRun(CStageModel& stage, int& emitter, int& layer)
            : m_stage(stage), m_emitter(emitter), m_layer(layer)
        {
        }
        void InitDialog() override
        {
            auto* dlg = dynamic_cast<CSuperEmitterListDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "super emitter chooser");
            dlg->DoInit(m_stage);
        }
        void OnOK() override
        {
            auto* dlg = dynamic_cast<CSuperEmitterListDlg*>(m_pDialog);
            // UpdateValues writes nothing without a selection, so the results are reset first; OK
            // with no row selected then gives -1 for both instead of the caller's old values.
            m_emitter = -1;
            m_layer = -1;
            if (dlg != nullptr && dlg->m_pTable != nullptr)
                dlg->m_pTable->UpdateValues(&m_emitter, &m_layer);
        }

    private:
        CStageModel& m_stage;
        int& m_emitter;
        int& m_layer;
    };
    CRun run(*stage, emitter, layer);
    return run.DoModal(commander, kResID) == kDialogOK;
}
