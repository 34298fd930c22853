#pragma once
// Owner of one GL object name. The object is deleted with the context that made it current;
// whoever destroys the owner makes that context current first (COpenGLDC does).
#include "LvGL.h"

#include <utility>

template <void (*Delete)(GLuint)>
class CGLName
{
public:
    CGLName() = default;
    explicit CGLName(GLuint name) : m_nName(name) {}
    ~CGLName() { Reset(); }
    CGLName(CGLName&& other) noexcept : m_nName(std::exchange(other.m_nName, 0)) {}
    CGLName& operator=(CGLName&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_nName = std::exchange(other.m_nName, 0);
        }
        return *this;
    }
    CGLName(const CGLName&) = delete;
    CGLName& operator=(const CGLName&) = delete;

    GLuint Get() const { return m_nName; }
    void Reset()
    {
        if (m_nName != 0)
            Delete(m_nName);
        m_nName = 0;
    }

private:
    GLuint m_nName = 0;
};

inline void LvDeleteTexture(GLuint name)
{
    glDeleteTextures(1, &name);
}
inline void LvDeleteFramebuffer(GLuint name)
{
    glDeleteFramebuffers(1, &name);
}
inline void LvDeleteRenderbuffer(GLuint name)
{
    glDeleteRenderbuffers(1, &name);
}

inline void LvDeleteProgram(GLuint name)
{
    glDeleteProgram(name);
}

inline void LvDeleteBuffer(GLuint name)
{
    glDeleteBuffers(1, &name);
}

using CGLTexture = CGLName<LvDeleteTexture>;
using CGLProgram = CGLName<LvDeleteProgram>;
using CGLFramebuffer = CGLName<LvDeleteFramebuffer>;
using CGLRenderbuffer = CGLName<LvDeleteRenderbuffer>;
using CGLBuffer = CGLName<LvDeleteBuffer>;

inline CGLTexture LvGenTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return CGLTexture(name);
}
inline CGLFramebuffer LvGenFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return CGLFramebuffer(name);
}
inline CGLRenderbuffer LvGenRenderbuffer()
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    return CGLRenderbuffer(name);
}
inline CGLBuffer LvGenBuffer()
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    return CGLBuffer(name);
}

// A fence in the command stream, deleted with its owner: Wait returns once every command
// issued before it is done, without waiting for those issued since. Any context of the
// share group may wait for it and delete it.
class CGLFence
{
public:
    CGLFence() = default;
    // Also flushes, so a wait from another context cannot wait for commands never sent.
    static CGLFence Place()
    {
        CGLFence fence;
        // Vertices given one at a time (glBegin, glRect) wait in the GL until a flush, and Mesa
        // places a fence without sending them: the fence then passed before they were drawn, and
        // a picture read from memory missed them.
        glFlush();
        fence.m_sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        return fence;
    }
    ~CGLFence() { Reset(); }
    CGLFence(CGLFence&& other) noexcept : m_sync(std::exchange(other.m_sync, nullptr)) {}
    CGLFence& operator=(CGLFence&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_sync = std::exchange(other.m_sync, nullptr);
        }
        return *this;
    }
    CGLFence(const CGLFence&) = delete;
    CGLFence& operator=(const CGLFence&) = delete;

    // A fence the GL could not place is passed at once.
    void Wait() const
    {
        constexpr GLuint64 kOneSecond = 1000000000;
        if (m_sync != nullptr)
            while (glClientWaitSync(m_sync, 0, kOneSecond) == GL_TIMEOUT_EXPIRED)
            {
            }
    }
    void Reset()
    {
        if (m_sync != nullptr)
            glDeleteSync(m_sync);
        m_sync = nullptr;
    }

private:
    GLsync m_sync = nullptr;
};
