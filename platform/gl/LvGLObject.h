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
