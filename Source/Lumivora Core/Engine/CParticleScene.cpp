/*
 * Routes the layer-to-scene lookup through one process-wide function pointer; installing a
 * resolver replaces the previous one for every later lookup.
 */
#include "CParticleScene.h"

namespace
{
CParticleScene* (*g_pfnResolver)(CLayer*) = nullptr;
} // namespace

CParticleScene* Lv_GetParticleScene(CLayer* layer)
{
    if (layer == nullptr || g_pfnResolver == nullptr)
        return nullptr;
    return g_pfnResolver(layer);
}

void Lv_SetParticleSceneResolver(CParticleScene* (*resolver)(CLayer* layer))
{
    g_pfnResolver = resolver;
}
