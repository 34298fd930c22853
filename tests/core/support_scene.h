// Shared by the tests of scene objects: archive round trips, keys built in one line, and the
// stage's modifier keys.
#pragma once

#include "CKey.h"
#include "CLvArchive.h"
#include "CLvObArray.h"
#include "CScriptedHostServices.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using SceneBytes = std::vector<uint8_t>;

SceneBytes StoreSceneObject(const CLvObject* object);
// Reads one object back; returns null and sets *pCause when the archive raised.
CLvObject* LoadSceneObject(const SceneBytes& bytes, int* pCause = nullptr);
// Rewrites the stored layout number of the first class named name in bytes; false when the
// class is not there.
bool SetStoredSchema(SceneBytes& bytes, const std::string& name, uint16_t schema);

// Appends a path key; linear unless curved.
CKey* PushKey(CLvObArray& path, int frame, float x, float y, bool curved = false);

// m_app and scripted host services for one test (tests only: benchmarks link the support
// sources without GoogleTest).
class SceneTest : public ::testing::Test
{
protected:
    StTestGlobal m_global;
    CScriptedHostServices m_host;
    StHostServices m_hostScope{m_host};
};
