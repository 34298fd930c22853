#include "CTreeTable.h"

#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"

#include <QListWidget>

CTreeTable::CTreeTable(const SPaneSpec& spec, LView* super) : LView(spec, super, new QListWidget) {}

QListWidget* CTreeTable::List() const
{
    return static_cast<QListWidget*>(GetWidget());
}

void CTreeTable::RebuildTree()
{
    List()->clear();
    if (!CLvGlobal::Exists() || m_app.m_pDoc == nullptr || m_app.m_pDoc->GetModel() == nullptr)
        return;
    const CLvObArray& layers = m_app.m_pDoc->GetModel()->m_layers;
    for (int i = 0; i < layers.GetSize(); ++i)
        List()->addItem(
            QString::fromUtf8(static_cast<const char*>(static_cast<const CLayer*>(layers[i])->m_strName)));
}

void CTreeTable::SelectLayer(int layer, int)
{
    m_nSelectedLayer = layer;
    if (layer >= 0 && layer < List()->count())
        List()->setCurrentRow(layer);
}
