// The layers panel (pane 'LAYZ' of the main window): one 63-pixel row per layer of the stage,
// top layer first, with its footage thumbnail, name, four switches, footage line and row
// colour. Layers are made current, added, duplicated, deleted, renamed, coloured and
// reordered by dragging here; the current-layer-only modes live here too.
#pragma once

#include <functional>
#include <string>

#include <QElapsedTimer>
#include <QImage>
#include <QSize>

#include "LCommander.h"
#include "LDragAndDrop.h"
#include "LView.h"

class CLayer;
class CStageModel;
class CStageView;
class CTreeTable;
class QPainter;

class CLayerTable : public LView, public LCommander, public LDragAndDrop
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("Ytab");
    static constexpr bool kIsPlaceholder = false;
    static constexpr FourCharCode kDragFlavor = LvFourCC("LAYD");
    static constexpr PaneIDT kStagePaneID = LvFourCC("mid1");
    static constexpr int kRowHeight = 63;
    static constexpr int kScrollUnit = 21;
    static constexpr std::size_t kMaxName = 128;
    // The contextual menu and its colour submenu.
    static constexpr ResIDT kMenuID = 143;
    static constexpr ResIDT kColorMenuID = 144;
    // Row colours, 8-bit channels.
    static const unsigned char LAYER_COLORS_RED[8];
    static const unsigned char LAYER_COLORS_GREEN[8];
    static const unsigned char LAYER_COLORS_BLUE[8];

    enum ESwitch
    {
        kSwitchNone = 0,
        kSwitchAlpha = 1,
        kSwitchObjects = 2,
        kSwitchVisible = 3,
        kSwitchFootage = 4,
    };
    // The picture of a switch icon by state and row.
    static ResIDT SwitchIconID(int icon, bool on, bool currentRow);
    // The icon pictures are the panel's own: the toolbar's pictures share some of these IDs.
    static const QImage& SwitchIcon(ResIDT id);

    explicit CLayerTable(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                         LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CLayerTable() override;

    // The layers worked on: the stage's, or (tests) a model of their own.
    void SetStageModel(CStageModel* model) { m_pModel = model; }
    // The stage whose layers the panel shows; "nilP" for none.
    void SetStage(CStageView* stage);
    CStageModel* GetStageModel() const { return m_pModel; }
    CStageView* GetStageView() const { return m_pStage; }
    int LayerCount() const;
    CLayer* LayerAt(int index) const;
    int CurrentLayer() const;

    // Geometry, in the panel's image (scrolled) coordinates.
    int RowTop(int layer) const { return kRowHeight * (LayerCount() - 1 - layer); }
    static QRect IconRect(int icon, int rowTop);
    QRect ThumbRect(int rowTop) const;
    QSize ThumbSize() const { return {m_nLayerThumbWidth, m_nLayerThumbHeight}; }
    // The drop line for an image y; line L lies between the L-th and (L+1)-th rows from the top.
    static int DividingLineAt(int imageY, int layerCount);
    // Where a drop on line moves the current layer; -1 when nothing moves.
    static int DropTarget(int line, int layerCount, int current);

    // Painting: everything at image y from 0, width pixels wide.
    void PaintRows(QPainter& painter, int width, int height) const;
    QImage RenderImage(int width) const;

    // Clicks at a point of the image (count 2: double click). A single click answers
    // whether it made a row current, which may start a drag.
    bool ClickAt(QPoint imagePt, int clickCount);
    // A right click at a point of the image makes the layer there current, as a click on its
    // row does but without the row's switches, so that the contextual menu acts on it. False
    // below the last row.
    bool ContextClickAt(QPoint imagePt);
    int GetScrollPosition() const;
    void ScrollImageTo(int y);
    QWidget* GetViewport() const;

    // What the main window, the hierarchy and the stage call.
    void UpdateThumb();
    void CheckCurrentOnlyStatus();
    void AfterClickLayer();
    void UpdateSelectedLayer(int layer);
    void UpdateScrollbar();

    // The layer commands.
    void AddLayer();
    void DuplicateLayer();
    void DeleteLayer();
    void Rename();
    void OnTransparency();
    void SetCurrentColor(int index);

    bool ObeyCommand(CommandT command, void* ioParam) override;
    void FindCommandStatus(CommandT command, SCommandStatus& status) override;
    void MouseEnter(QPoint portPt, const EventRecord& event) override;
    void DrawSelf(QPainter& painter) override;

    // The drop line tracked for a drag at a viewport point; the move a drop makes.
    void TrackDropLine(QPoint local);
    int GetDropLine() const { return m_nDropLine; }
    void MoveCurrentLayerToLine(int line);
    // Data a drag of layer carries.
    static QByteArray DragData(int layer);
    void StartDrag();

    int m_bCurrentOnlyObjects = 1;
    int m_bCurrentOnlyVisible = 0;
    int m_bCurrentOnlyFootage = 0;
    int m_bAtop = 1;
    unsigned char m_bNoDrawing = 0;
    int m_nLayerThumbWidth = 56;
    int m_nLayerThumbHeight = 42;
    int m_nDropLine = -1;
    // A test's rename answer instead of the dialog: false for Cancel.
    std::function<bool(std::string& name)> m_fnRenameDialog;

protected:
    void FinishCreateSelf() override;
    void DragEntered() override;
    void DragMoved(QPoint local) override { TrackDropLine(local); }
    void DragLeft() override;
    void ReceiveDragItem(const QByteArray& data, QPoint local) override;

private:
    void Changed(bool redrawStage);
    void SetModified();
    void RedrawStage();
    void RebuildHierarchy(bool select);
    CTreeTable* Hierarchy() const;
    void UpdateToolbarButtons();
    bool IsPlaying() const;
    int CountColoredLayers() const;
    void ConnectStage();

    CStageView* m_pStage = nullptr;
    CStageModel* m_pModel = nullptr;
    QElapsedTimer m_lastAutoScroll;
};
