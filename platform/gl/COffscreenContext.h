#pragma once
// An OpenGL compatibility-profile context that needs no display server: EGL on the
// surfaceless platform. It has no default framebuffer; drawing goes into a CGLDrawable.

#include <memory>

class CGLDrawable;

class COffscreenContext
{
public:
    // Throws std::runtime_error with the EGL step and error code when no context can be made.
    COffscreenContext();
    // A context in the share group of the one current on this thread (textures, buffers and
    // sync objects are common to both), for work on another thread beside it. Throws
    // std::runtime_error also when the current context is not one of these.
    static std::unique_ptr<COffscreenContext> SharingCurrent();
    ~COffscreenContext();
    COffscreenContext(const COffscreenContext&) = delete;
    COffscreenContext& operator=(const COffscreenContext&) = delete;

    void MakeCurrent();
    bool IsCurrent() const;
    // Leaves no EGL context current on this thread.
    static void ReleaseCurrent();
    // Loads the GL driver, the longest part of making the process's first context, on the
    // calling thread, so that a thread beside the one that makes the context can take it on.
    // A failure is left for the context to report.
    static void StartDisplay() noexcept;

private:
    explicit COffscreenContext(void* pShareWith);

    // EGLDisplay and EGLContext; the EGL headers stay inside this library's sources.
    void* m_pDisplay = nullptr;
    void* m_pContext = nullptr;
};

// Makes a context current for a scope and then puts back the context and drawable that were
// current before, so work on one context (deleting its objects) never disturbs another.
class StContextSwitch
{
public:
    explicit StContextSwitch(COffscreenContext& context);
    // Only keeps what is current now, for a scope that makes and ends contexts of its own.
    StContextSwitch();
    ~StContextSwitch();
    StContextSwitch(const StContextSwitch&) = delete;
    StContextSwitch& operator=(const StContextSwitch&) = delete;

private:
    void* m_pDisplay = nullptr;
    void* m_pContext = nullptr;
    CGLDrawable* m_pDrawable = nullptr;
};
