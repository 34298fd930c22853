#include "COffscreenContext.h"

#include "CGLDrawable.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace
{

[[noreturn]] void ThrowEglError(const char* step)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", step,
                  static_cast<unsigned>(eglGetError()));
    throw std::runtime_error(text);
}

// One surfaceless display for the whole process, initialised on first use and never
// terminated: eglTerminate would pull every other live context from under its owner, and
// it unloads the driver, which leaks and has to be loaded again for the next context.
EGLDisplay SurfacelessDisplay()
{
    static std::mutex lock;
    static EGLDisplay display = EGL_NO_DISPLAY;
    std::lock_guard guard(lock);
    if (display != EGL_NO_DISPLAY)
        return display;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        throw std::runtime_error("eglGetPlatformDisplayEXT is not available");
    // The default display would look for an X server; the surfaceless platform needs none.
    EGLDisplay candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY)
        ThrowEglError("eglGetPlatformDisplayEXT(surfaceless)");
    if (!eglInitialize(candidate, nullptr, nullptr))
        ThrowEglError("eglInitialize");
    display = candidate;
    return display;
}

} // namespace

COffscreenContext::COffscreenContext() : COffscreenContext(EGL_NO_CONTEXT) {}

void COffscreenContext::StartDisplay() noexcept
{
    try
    {
        SurfacelessDisplay();
    }
    catch (const std::exception&)
    {
        // The context's own call tries again and says why it cannot.
    }
}

std::unique_ptr<COffscreenContext> COffscreenContext::SharingCurrent()
{
    // A share group spans one display: a context of a window system's own display (or none
    // at all) has nothing to share with this one.
    EGLContext current = eglGetCurrentContext();
    if (current == EGL_NO_CONTEXT || eglGetCurrentDisplay() != SurfacelessDisplay())
        throw std::runtime_error("no display-less context is current to share with");
    return std::unique_ptr<COffscreenContext>(new COffscreenContext(current));
}

COffscreenContext::COffscreenContext(void* pShareWith) : m_pDisplay(SurfacelessDisplay())
{
    if (!eglBindAPI(EGL_OPENGL_API))
        ThrowEglError("eglBindAPI(OpenGL)");
    // The drawing code is fixed-function throughout: immediate mode, client arrays, GL_CLAMP.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // The surfaceless platform offers no configs; a context without one is what it expects.
    EGLContext context =
        eglCreateContext(m_pDisplay, EGL_NO_CONFIG_KHR, static_cast<EGLContext>(pShareWith), attributes);
    if (context == EGL_NO_CONTEXT)
        ThrowEglError("eglCreateContext");
    m_pContext = context;
}

COffscreenContext::~COffscreenContext()
{
    if (IsCurrent())
        ReleaseCurrent();
    eglDestroyContext(static_cast<EGLDisplay>(m_pDisplay), static_cast<EGLContext>(m_pContext));
}

void COffscreenContext::MakeCurrent()
{
    if (IsCurrent())
        return;
    // A drawable belongs to the context it was made in; Lv calls must not reach it from here.
    CGLDrawable::ForgetCurrent();
    if (!eglMakeCurrent(static_cast<EGLDisplay>(m_pDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(m_pContext)))
        ThrowEglError("eglMakeCurrent");
}

bool COffscreenContext::IsCurrent() const
{
    return eglGetCurrentContext() == static_cast<EGLContext>(m_pContext);
}

void COffscreenContext::ReleaseCurrent()
{
    CGLDrawable::ForgetCurrent();
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

StContextSwitch::StContextSwitch(COffscreenContext& context)
    : m_pDisplay(eglGetCurrentDisplay()), m_pContext(eglGetCurrentContext()),
      m_pDrawable(CGLDrawable::Current())
{
    context.MakeCurrent();
}

StContextSwitch::StContextSwitch()
    : m_pDisplay(eglGetCurrentDisplay()), m_pContext(eglGetCurrentContext()),
      m_pDrawable(CGLDrawable::Current())
{
}

StContextSwitch::~StContextSwitch()
{
    if (m_pContext == eglGetCurrentContext())
        return;
    if (m_pContext == EGL_NO_CONTEXT)
    {
        COffscreenContext::ReleaseCurrent();
        return;
    }
    CGLDrawable::ForgetCurrent();
    eglMakeCurrent(static_cast<EGLDisplay>(m_pDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
                   static_cast<EGLContext>(m_pContext));
    if (m_pDrawable != nullptr)
        m_pDrawable->MakeCurrent();
}
