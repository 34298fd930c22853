// The global state's links to what lives above the core: the project document and its file,
// the main window, the application's commander, and the hooks their units install. Part of
// m_app, reached through m_appLinks.
#pragma once

#include "CLvString.h"
#include "PathForms.h"

#include <string>
#include <vector>

class CGlowmoteDoc;
class CLvObject;
class CMainFrame;
class LCommander;

// What the global object needs from classes that live above it: the project document of the
// authoring application, and the insides of library folders and of undo copies of emitters.
// Their units install these hooks at start-up; a program without a document (the renderer)
// leaves the document hooks empty.
struct LvGlobalHooks
{
    CGlowmoteDoc* (*pfnNewDocument)() = nullptr;
    void (*pfnDeleteDocument)(CGlowmoteDoc*) = nullptr;
    // Number of templates an emitter folder holds.
    int (*pfnFolderTemplateCount)(const CLvObject* folder) = nullptr;
    // Deletes an undo copy of an emitter together with the template copies it owns; without
    // the hook the copy is deleted through its virtual destructor alone.
    void (*pfnDeleteUndoEmitter)(CLvObject* emitterCopy) = nullptr;
    // A library was saved: the main window clears its library-modified flag.
    void (*pfnLibrarySaved)() = nullptr;
};

class CLvAppLinks
{
public:
    CLvAppLinks(const CLvAppLinks&) = delete;
    CLvAppLinks& operator=(const CLvAppLinks&) = delete;

    static LvGlobalHooks sm_hooks;

    // The project.
    CGlowmoteDoc* m_pDoc = nullptr; // owned
    // The main window (not owned). There is one for the run, whichever global state is current:
    // every global state refers to the one pointer, which is also the program's own pointer to
    // the window, so the two can never disagree.
    static CMainFrame* sm_pMainFrame;
    CMainFrame*& m_pMainFrame = sm_pMainFrame;
    unsigned char m_bProjectHasFile = 0;
    FSSpec m_fsProject;
    CLvString m_strProjectName{"untitled"};
    unsigned char m_bFilesChanged = 0; // footage was relocated or dropped while loading
    // What the flag stands for, a line each for the user: "a.png (layer "Plate") in /new/place".
    std::vector<std::string> m_arrFilesRelocated;
    std::vector<std::string> m_arrFilesDropped;
    // Set while a project is read: its one notice at the end names every file dropped, so a
    // drop says nothing of its own to a user at the window meanwhile.
    unsigned char m_bReadingProject = 0;
    LCommander* m_pApplication = nullptr;

protected:
    // Only the one global state object holds this part.
    CLvAppLinks() = default;
    ~CLvAppLinks() = default;
};

// The links part of m_app; usable once CLvGlobal::Create has run.
extern CLvAppLinks& m_appLinks;
