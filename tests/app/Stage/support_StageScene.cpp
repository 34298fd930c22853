/*
 * Stores the layers into one memory archive and returns its bytes, so two states of a scene can be
 * compared.
 */
#include "support_StageScene.h"

#include "CLayer.h"
#include "CLvArchive.h"

std::vector<uint8_t> LvStageSceneBytes(CLvObArray& layers)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    for (int l = 0; l < layers.GetSize(); ++l)
    {
        auto* layer = static_cast<CLayer*>(layers[l]);
        const int sel[4] = {layer->m_nSelEmitter, layer->m_nSelDeflector, layer->m_nSelBlocker,
                            layer->m_nSelForce};
        // The selections are set to -1 just for the write and put back afterwards, so the caller's
        // layers end up unchanged.
        layer->m_nSelEmitter = layer->m_nSelDeflector = layer->m_nSelBlocker = layer->m_nSelForce = -1;
        ar << static_cast<const CLvObject*>(layer);
        layer->m_nSelEmitter = sel[0];
        layer->m_nSelDeflector = sel[1];
        layer->m_nSelBlocker = sel[2];
        layer->m_nSelForce = sel[3];
    }
    return ar.GetMemoryData();
}
