// The chooser of a super emitter for "Add to Super Emitter" (view resource 170): every layer
// of the project with its super emitters below it.
#pragma once

#include "LDialogBox.h"
#include "LHierarchyTable.h"

class CStageModel;

class CSuperEmitterTable : public LHierarchyTable
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("SEtb");
    static constexpr int kLayerRow = 1;
    static constexpr int kSuperRow = 0;
    static constexpr std::size_t kMaxName = 31;

    explicit CSuperEmitterTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    void RebuildTree(CStageModel& stage);
    // The selected row's emitter and layer; both untouched without a selection.
    void UpdateValues(int* emitter, int* layer) const;

protected:
    void DrawCell(QPainter& painter, int wideOpen, const QRect& cell) override;
};

class CSuperEmitterListDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("ASdg");
    static constexpr ResIDT kResID = 170;
    static constexpr PaneIDT kPaneTree = LvFourCC("tree");

    explicit CSuperEmitterListDlg(const SPaneSpec& spec,
                                  LCommander* super = LCommander::GetDefaultCommander());
    static void Register();

    // Finds the table and fills it from the stage.
    void DoInit(CStageModel& stage);

    // Runs the chooser; false on Cancel. emitter is -1 when a layer row or nothing was chosen.
    static bool Choose(LCommander* commander, CStageModel* stage, int& emitter, int& layer);

    int m_nEmitter = -1;
    int m_nLayer = -1;
    CSuperEmitterTable* m_pTable = nullptr;
};
