// What the core asks of the program it runs in. The core has no windows: a message box, a
// file chooser, the modifier keys and the clocks all come through this one interface, which
// each program implements (the authoring application with its toolkit, the renderer with its
// log and standard error, tests with scripted answers). Services that later parts of the
// core need (the stage's current layer, its layer list, the frame rate) are added here as
// virtual functions with a default body, so existing implementations keep compiling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLvObArray;

// Message-box types and results. Callers test the result for kMsgBoxOK.
constexpr int kMsgBoxOKCancel = 0;
constexpr int kMsgBoxYesNo = 1;
constexpr int kMsgBoxOKOnly = 2;   // a notice: nothing to cancel
constexpr int kMsgBoxOK = 101;     // OK or Yes
constexpr int kMsgBoxCancel = 100; // Cancel or No

// Virtual key codes of the modifier test; any other code is never pressed.
constexpr unsigned short kCommandKeyCode = 55;
constexpr unsigned short kShiftKeyCode = 56;
constexpr unsigned short kOptionKeyCode = 58;
constexpr unsigned short kControlKeyCode = 59;

// GetOneFileWithPreview's result when the user chose nothing.
constexpr int kUserCanceledErr = -128;

enum class LvLogLevel
{
    kInfo,
    kWarning,
    kError,
};

class CHostServices
{
public:
    virtual ~CHostServices() = default;

    // Modal message box. Line breaks in text are '\r'. Type 1 shows Yes and No, type 2 only
    // OK, any other type OK and Cancel. Returns kMsgBoxOK or kMsgBoxCancel.
    virtual int MessageBox(const std::string& text, int type) = 0;

    // Open dialog with an image preview over the given four-character file types (empty:
    // any file), opened where path says when it names a folder or a file (empty: where the
    // dialog opens by itself). Returns 0 and sets path (absolute POSIX) when the user chose a
    // file, otherwise non-zero (kUserCanceledErr) with path untouched.
    virtual int GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path) = 0;

    // Whether the modifier with this key code is held now.
    virtual bool IsPressed(unsigned short keyCode) = 0;

    // Monotonic clock in ticks of 1/60 second; wraps like any 32-bit tick count.
    virtual uint32_t TickCount() = 0;

    // Seconds since the epoch, as time() gives them; super emitters seed from it.
    virtual int64_t Time() = 0;

    // Messages that are not questions: warnings the user should see but need not answer.
    virtual void Log(LvLogLevel level, const std::string& text) = 0;

    // The stage: its layers in drawing order (CLayer, not owned; null when the program has no
    // stage), the index of the current layer (-1 none) and the project's frame rate. The
    // defaults describe a program without a stage: no layers, and the frame rate of m_app.
    virtual CLvObArray* GetStageLayers() { return nullptr; }
    virtual int GetCurrentLayerIndex() { return -1; }
    virtual float GetFps();

    // Whether a person is there to answer questions. A command-line render has nobody: what
    // would have been asked (a missing footage file) is logged and the default taken.
    virtual bool CanAskUser() { return true; }
    // Whether the stage shows its alpha view, in which no footage is drawn.
    virtual bool IsShowingAlphaView() { return false; }
};

// The answer a message box gets when nobody can be asked: OK for a message, No for a
// question, so an unattended run never takes the branch a person would have had to agree to.
int Lv_DefaultMessageBoxAnswer(int type);

// The services in use. Never null: until a program installs its own, a console
// implementation answers (message boxes go to standard error and get their default answer).
CHostServices& Lv_GetHostServices();

// Installs services (not owned; they must outlive their use). Null restores the console
// default.
void Lv_SetHostServices(CHostServices* services);

// The core's message box and modifier test, routed through the installed services.
int AfxMessageBox(const std::string& text, int type = kMsgBoxOKCancel);
bool IsPressed(unsigned short keyCode);

// Installs services for one scope and restores the previous ones at its end.
class StHostServices
{
public:
    explicit StHostServices(CHostServices& services);
    ~StHostServices();
    StHostServices(const StHostServices&) = delete;
    StHostServices& operator=(const StHostServices&) = delete;

private:
    CHostServices* m_pPrevious;
};

// Services that pass every request on to those installed before them, installed for their own
// lifetime: a caller that wants to hear or change only some requests (what is logged while it
// works, say) overrides just those.
class CHostServicesRelay : public CHostServices
{
public:
    CHostServicesRelay() : m_next(Lv_GetHostServices()), m_scope(*this) {}

    int MessageBox(const std::string& text, int type) override { return m_next.MessageBox(text, type); }
    int GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path) override
    {
        return m_next.GetOneFileWithPreview(fileTypes, path);
    }
    bool IsPressed(unsigned short keyCode) override { return m_next.IsPressed(keyCode); }
    uint32_t TickCount() override { return m_next.TickCount(); }
    int64_t Time() override { return m_next.Time(); }
    void Log(LvLogLevel level, const std::string& text) override { m_next.Log(level, text); }
    CLvObArray* GetStageLayers() override { return m_next.GetStageLayers(); }
    int GetCurrentLayerIndex() override { return m_next.GetCurrentLayerIndex(); }
    float GetFps() override { return m_next.GetFps(); }
    bool CanAskUser() override { return m_next.CanAskUser(); }
    bool IsShowingAlphaView() override { return m_next.IsShowingAlphaView(); }

protected:
    CHostServices& Next() const { return m_next; }

private:
    CHostServices& m_next;
    StHostServices m_scope;
};
