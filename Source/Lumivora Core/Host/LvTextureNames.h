// The GL texture names of every shape frame the global state knows: the current library's,
// the browse library's and the project's, one entry per frame in each list's flat order.
// Part of m_app, reached through m_appTextures.
#pragma once

#include "CLvDWordArray.h"

class CLvGlobal;
class CMultiTexture;

class CLvTextureNames
{
public:
    CLvTextureNames(const CLvTextureNames&) = delete;
    CLvTextureNames& operator=(const CLvTextureNames&) = delete;

    // (CLvGlobal_Textures.cpp, CLvGlobal_Shapes.cpp) The texture calls use the GL context
    // current when they are called.
    // Rebuilds the names of the current library's (bBrowse 0) or browse library's frames.
    void BuildParticleTextures(int bBrowse);
    // Deletes those names; nKeep 0 also empties the arrays.
    void DestroyParticleTextures(int nKeep, int bBrowse);
    // Rebuilds the three name arrays of the project's shapes.
    void BuildLocalTextures();
    void DestroyLocalTextures();
    // Index of shape's first frame in the flat frame order of the project, the browse library
    // or the current library; 0 when the shape is not in that list.
    int TexturePointerToIndex(CMultiTexture* shape, int bProject, int bBrowse);

    CLvDWordArray m_arrLibTexColor; // RGBA8 colour frame or ALPHA8 alpha frame
    CLvDWordArray m_arrLibTexLum;   // LUMINANCE8
    CLvDWordArray m_arrBrowseTexColor;
    CLvDWordArray m_arrBrowseTexLum;
    CLvDWordArray m_arrProjTexColor;
    CLvDWordArray m_arrProjTexLum;
    CLvDWordArray m_arrProjTexAlpha; // ALPHA8 of a colour frame, 2x2 black LUMINANCE8 otherwise
    int m_nMaxTextureSize = -1;      // known once the stage has a GL context

protected:
    // Only the one global state object holds this part.
    CLvTextureNames() = default;
    ~CLvTextureNames() = default;

private:
    // The frames named here belong to the library and project stores.
    CLvGlobal& Whole();
};

// The texture-name part of m_app; usable once CLvGlobal::Create has run.
extern CLvTextureNames& m_appTextures;
