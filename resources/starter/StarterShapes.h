// The starter library's shapes, drawn by code: every frame is an alpha image (white where the
// particle's colour shows), so one shape serves every colour a gradient gives it.
#pragma once

class CLvObArray;
class CMultiTexture;

struct SStarterShapes
{
    CMultiTexture* pSoftDot = nullptr;
    CMultiTexture* pHardDot = nullptr;
    CMultiTexture* pRing = nullptr;
    CMultiTexture* pStar = nullptr;
    CMultiTexture* pTwinkle = nullptr; // four frames: the star's rays grow and shrink
    CMultiTexture* pSparkStreak = nullptr;
    CMultiTexture* pConfetti = nullptr;
    CMultiTexture* pSmokePuff = nullptr;
    CMultiTexture* pFlameWisp = nullptr;
    CMultiTexture* pSnowflake = nullptr;
    CMultiTexture* pRainStreak = nullptr;
    CMultiTexture* pBubble = nullptr;
    CMultiTexture* pShard = nullptr;
};

// Draws every shape and appends two shape folders ("Basic Shapes", "Nature Shapes") that own
// them to groups.
SStarterShapes Lv_AddStarterShapes(CLvObArray& groups);
