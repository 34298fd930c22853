#pragma once

#include <functional>
#include <string>

#include "CDialog.h"

// The rename dialog (view resource 131): a library folder, a given name, or the selected
// library emitter. The names of the library come from the program through a provider.
class CRenameDlg : public CDialog
{
public:
    static constexpr std::size_t kMaxShownName = 127;
    static constexpr std::size_t kMaxName = 255;

    void InitDialog() override;
    void OnOK() override;

    // The name of the current library folder (bFolder) or of the selected library emitter.
    using NameProvider = std::function<std::string(bool bFolder)>;
    static void SetNameProvider(NameProvider provider);

    bool m_bLibraryFolder = false;
    std::string m_szName; // the name entered, at most 255 characters
    bool m_bUseName = false;
    std::string m_strName; // the name to show when m_bUseName is set
};

// The notes dialog (view resource 133) and the output file-type dialog (152) are not
// controllers: their initialisers work on a dialog the caller built.
class CProjectNotesDlg
{
public:
    static void DoInit(LView& dialog, const std::string& notes);
};

class CSaveTypeDlg
{
public:
    static void DoInit(LView& dialog, int nOutputType);
    // Reads the popup into ioOutputType and returns the file type it stands for.
    static FourCharCode GetFileType(LView& dialog, int& ioOutputType);
};
