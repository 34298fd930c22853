// The program's one global state object, m_app, made of its parts: settings and switches, the
// libraries, the project's template and shape store, the texture names, the undo arrays, the
// editors' buffers and the links to the document and main window. Every subsystem reads and
// writes its members directly. Code that uses one or two parts includes their headers and
// reaches them through m_appSettings, m_appLibrary and the like; this header is for code that
// creates the object, hands it around whole or holds a pointer to it.
#pragma once

#include "LvAppLinks.h"
#include "LvEditBuffers.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvProjectStore.h"
#include "LvSettings.h"
#include "LvTextureNames.h"
#include "LvUndoArrays.h"

class CLvGlobal : public CLvSettings,
                  public CLvLibraryStore,
                  public CLvProjectStore,
                  public CLvTextureNames,
                  public CLvUndoArrays,
                  public CLvEditBuffers,
                  public CLvAppLinks
{
public:
    // Builds m_app. Call once the toolkit is up: construction asks for the modifier keys held
    // at launch. Calling it while m_app exists does nothing.
    static void Create();
    // Destroys m_app (releasing everything it owns); nothing happens when it does not exist.
    static void Destroy();
    static bool Exists();

    CLvGlobal();
    ~CLvGlobal();
    CLvGlobal(const CLvGlobal&) = delete;
    CLvGlobal& operator=(const CLvGlobal&) = delete;
};
