// LvRenderBatch's state: the queue of LvRender command lines and the options the next added
// job takes, with the operations of the main window's buttons. No widgets: the windows move
// values in and out, and each test makes a fresh object.
#pragma once

#include "NumberedFiles.h"
#include "PathForms.h" // AddExtension, for the output file's name

#include <array>
#include <cstddef>
#include <string>
#include <vector>

constexpr int kMaxJobs = 255;
// An entry that long is no real job (two paths and a few switches); the bound keeps every
// saved line within what loading reads back.
constexpr std::size_t kMaxEntryBytes = 32 * 1024;
constexpr int kOutputTypeCount = 9;

struct SOutputType
{
    const char* pCode; // the system's four-character output type
    const char* pExtension;
    const char* pName; // as the output-type window lists it
};

// Index 1 to 9, as m_nOutputType counts; entry 0 is empty.
extern const SOutputType OutputFormats[kOutputTypeCount + 1];

// Which main-window buttons are enabled. Add and Load keep their state in every row.
struct SMainButtons
{
    bool bRemove = false, bClear = false, bEdit = false, bUp = false, bDown = false;
    bool bRender = false, bSave = false;
    bool operator==(const SMainButtons&) const = default;
};

// The result of loading a queue file.
struct SLoadResult
{
    bool bRead = false;                  // false: the file could not be read; the queue is unchanged
    std::string strError;                // why it could not be read
    std::vector<std::string> arrRefused; // "line 4: unknown or refused switch -x", one per refused line
};

class CRenderBatch
{
public:
    CRenderBatch() { InitCommandList(); }

    // The queue.
    std::array<std::string, kMaxJobs> m_cmdList;
    int m_nCount = 0;

    // The options of the next job.
    int m_nOutputType = 1;
    int m_nStartFrame = 1;
    int m_nEndFrame = 120;
    bool m_bStartFromLPF = true;
    bool m_bEndFromLPF = true;
    bool m_bSaveAlpha = false;
    bool m_bShrink = false;
    int m_nShrink = 0;
    bool m_bRemoveBlack = false;
    bool m_bCNIA = false;
    bool m_bFieldsFromLPF = true;
    bool m_bFields = false;
    bool m_bUpperFirst = false;
    bool m_bBlurFromLPF = true;
    bool m_bBlur = false;
    bool m_bBlurHQ = false;

    void InitCommandList();

    // The options of the next job as the options file keeps them from one run to the next: a
    // line "name value" each.
    std::string OptionsText() const;
    // Takes the options a text of OptionsText's form gives. A line it does not know and a
    // value out of range are passed over, and the option keeps its value: a file of an older or
    // newer program, or a damaged one, still gives what it can.
    void ReadOptionsText(const std::string& strText);

    // The entry text of a job for these paths with the current options.
    std::string BuildEntry(const std::string& strProject, const std::string& strOutput) const;
    // Builds and appends the entry. False (reason set) when the queue is full or a path cannot
    // go into an entry; the queue is then unchanged.
    bool ButtonAdd(const std::string& strProject, const std::string& strOutput,
                   std::string* reason = nullptr);

    // The stills a job of the current type would write over in frames nFirst to nLast (counted
    // from 1), as LvRender names them from strOutput; none for a movie.
    std::vector<SNumberedFile> ExistingStills(const std::string& strOutput, int nFirst, int nLast) const;

    // The queue commands; selections count from 1 as the list shows them, 0 for none. Up and
    // Down return the new selection (the old one when nothing moved).
    bool Remove(int nSelection);
    void Clear() { InitCommandList(); }
    int Up(int nSelection);
    int Down(int nSelection);
    // Replaces entry nSelection with text (blanks around it dropped). False (reason set) when
    // the text is no entry this program would run or save; the entry is then unchanged.
    bool Edit(int nSelection, const std::string& strText, std::string* reason = nullptr);

    SMainButtons UpdateMainButtons(int nSelection) const;

    // Saves the queue, with each line starting the renderer at strRenderer. The path gets
    // ".lrb" by PathForms.h's AddExtension; strSavedPath receives the name written. False (error
    // set) when nothing was saved; an existing file is then untouched.
    bool DoSaveButton(const std::string& strPath, const std::string& strRenderer, std::string& strSavedPath,
                      std::string& strError) const;
    // Replaces the queue with the entries of a queue file.
    SLoadResult DoLoadButton(const std::string& strPath);
};

// The version shown in the about window, from a four-part version a.b.c.d: a.b.c when d is 0,
// a.b.c.d for 1..99, "a.b.c beta n" with n = d - 100 above; "1.0.0.0" when empty.
std::string GetVersionString(const std::string& strBundleVersion);
// "version %s %s": the version and " " followed by the build date.
std::string AboutText(const std::string& strBundleVersion, const std::string& strBuildDate);

// The queue file's text for these entries; each line starts strRenderer in single quotes.
std::string QueueFileText(const std::vector<std::string>& arrEntries, const std::string& strRenderer);
