// An undo snapshot of one layer's offset path and angle keys. The layer fills it and writes it
// back (CLayer::TransferToLayerData, CLayer::UpdateLayerData); it owns deep copies, so it stays
// valid whatever later happens to the layer. Never stored.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"

class CLayerData : public CLvObject
{
public:
    CLayerData() = default;
    ~CLayerData() override;
    CLayerData(const CLayerData&) = delete;
    CLayerData& operator=(const CLayerData&) = delete;

    CLvObArray m_arrOffsetKeys; // CKey, owned
    CLvObArray m_arrAngleKeys;  // CDataKey, owned
};
