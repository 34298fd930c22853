// The project's own template and shape store: copies of the templates the stage's emitters
// use and the flat list of shapes their particle types point into, both stored in the project
// file. Part of m_app, reached through m_appProject.
#pragma once

#include "CLvObArray.h"

class CEmParticleType;
class CEmitterType;
class CLvGlobal;
class CMultiTexture;

class CLvProjectStore
{
public:
    CLvProjectStore(const CLvProjectStore&) = delete;
    CLvProjectStore& operator=(const CLvProjectStore&) = delete;

    // (CLvGlobal_Shapes.cpp) The first project shape equal to shape, or null.
    CMultiTexture* LocalTextureExists(CMultiTexture* shape);
    // Points the particle types at equal project shapes, adding copies where there is none.
    void AdjustLocalTextures(CEmitterType* t);
    void AdjustLocalTextures(CEmParticleType* p);
    // Deletes a project template with the project shapes no other project template uses.
    void RemoveLocalEmitterType(CEmitterType* t);

    // Owned; stored in the project file.
    CLvObArray m_arrProjEmitterTypes; // CEmitterType
    CLvObArray m_arrProjShapes;       // CMultiTexture

protected:
    // Only the one global state object holds this part.
    CLvProjectStore() = default;
    ~CLvProjectStore() = default;

private:
    // New project shapes need their GL textures rebuilt, which the texture part does.
    CLvGlobal& Whole();
};

// The project-store part of m_app; usable once CLvGlobal::Create has run.
extern CLvProjectStore& m_appProject;
