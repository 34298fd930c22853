// The particle type of an older generation of files: registered so such files can be read;
// nothing uses its fields after loading.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvString.h"

class CMultiTexture;

class CParticleType : public CLvObject
{
    LV_DECLARE_SERIAL(CParticleType)

public:
    static constexpr int kLayout = 3;

    CParticleType() = default;
    ~CParticleType() override;
    CParticleType(const CParticleType&) = delete;
    CParticleType& operator=(const CParticleType&) = delete;

    int m_nValue1 = 0;
    int m_nValue2 = 0;
    int m_nValue3 = 1;
    CLvString m_strName = "New Particle Type";
    CLvObArray m_arrItems1;            // owned, of whatever classes the file names
    CLvObArray m_arrItems2;            // owned
    CMultiTexture* m_pShape = nullptr; // not owned; into the current library's shape folders
};
