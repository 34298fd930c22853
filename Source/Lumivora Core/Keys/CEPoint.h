// An emission point of a line emitter: a position that moves linearly between its own keys.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"

class CEPoint : public CLvObject
{
    LV_DECLARE_SERIAL(CEPoint)

public:
    CEPoint() = default;
    CEPoint(float x, float y);
    // Deep copy: the keys are copied, the displacement starts again at 0.
    explicit CEPoint(CEPoint* other);
    ~CEPoint() override;

    CEPoint(const CEPoint&) = delete;
    CEPoint& operator=(const CEPoint&) = delete;

    // Moves the point to its keyed position at frame; without keys it stays where it is.
    void GotoFrame(int frame);
    // Returns 1 when a key was added, 0 when the key of that frame was moved.
    int AddKey(int frame, float x, float y);
    // The first key is the point's rest position and is never deleted.
    void DeleteKey(int frame);

    float m_fX = 0;
    float m_fY = 0;
    // Movement over the last frame, set by the owner's GotoFrame for the bounce test; never
    // stored.
    float m_fDX = 0;
    float m_fDY = 0;
    CLvObArray m_arrKeys; // CPointKey, owned, ascending by frame; the first at frame 0
};
