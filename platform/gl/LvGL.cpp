/*
 * Passes buffer, accumulation and read calls to the current drawable, which is looked up afresh on
 * each call, so callers need not hold it. Without one, selecting a buffer or accumulating does
 * nothing, the accumulation depth is 0 and a read gives zeroed bytes, while a clear still goes to
 * the GL.
 */
#include "LvGL.h"

#include "CGLDrawable.h"

#include <cstring>

void LvDrawBuffer(GLenum buffer)
{
    if (CGLDrawable* pDrawable = CGLDrawable::Current())
        pDrawable->DrawBuffer(buffer);
}

void LvReadBuffer(GLenum buffer)
{
    if (CGLDrawable* pDrawable = CGLDrawable::Current())
        pDrawable->ReadBuffer(buffer);
}

void LvAccum(GLenum op, GLfloat value)
{
    if (CGLDrawable* pDrawable = CGLDrawable::Current())
        pDrawable->Accum(op, value);
}

void LvClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (CGLDrawable* pDrawable = CGLDrawable::Current())
        pDrawable->ClearAccum(red, green, blue, alpha);
}

void LvClear(GLbitfield mask)
{
    // Without a drawable the accumulation bit is masked out and the rest of the mask goes to
    // glClear.
    if (CGLDrawable* pDrawable = CGLDrawable::Current())
        pDrawable->Clear(mask);
    else
        glClear(mask & ~static_cast<GLbitfield>(GL_ACCUM_BUFFER_BIT));
}

bool LvBindStreamBuffer(GLsizeiptr bytes)
{
    CGLDrawable* pDrawable = CGLDrawable::Current();
    return pDrawable != nullptr && pDrawable->BindStreamBuffer(bytes);
}

GLuint LvQuadUnitsProgram()
{
    CGLDrawable* pDrawable = CGLDrawable::Current();
    return pDrawable != nullptr ? pDrawable->QuadUnitsProgram() : 0;
}

bool LvOnSoftwareRasterizer()
{
    // The name may stand anywhere in the renderer string; a null string counts as no.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr;
}

void LvGetIntegerv(GLenum pname, GLint* pValues)
{
    switch (pname)
    {
    // These four are answered without asking the GL: the depth is a constant of the drawable.
    case GL_ACCUM_RED_BITS:
    case GL_ACCUM_GREEN_BITS:
    case GL_ACCUM_BLUE_BITS:
    case GL_ACCUM_ALPHA_BITS:
        *pValues = CGLDrawable::Current() != nullptr ? kLvAccumBits : 0;
        return;
    default:
        glGetIntegerv(pname, pValues);
    }
}

void LvReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pPixels)
{
    if (CGLDrawable* pDrawable = CGLDrawable::Current())
    {
        pDrawable->ReadPixels(x, y, width, height, format, type, pPixels);
        return;
    }
    // Nothing to read from: the caller still gets defined bytes.
    int bytesPerPixel = LvBytesPerPixel(format, type);
    // An unknown format or type has size 0 and leaves the caller's memory untouched. Otherwise
    // rows count as packed: 10 x 2 pixels of GL_RGB bytes clear 10 * 2 * 3 = 60 bytes.
    if (bytesPerPixel != 0 && width > 0 && height > 0 && pPixels != nullptr)
        std::memset(pPixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel);
}

// Multiplies the format's components by the size of the type: GL_BGR with GL_FLOAT gives 3 * 4 =
// 12. An unlisted format or type gives 0, which callers must test for.
int LvBytesPerPixel(GLenum format, GLenum type)
{
    int components = 0;
    switch (format)
    {
    case GL_RGBA:
    case GL_BGRA:
        components = 4;
        break;
    case GL_RGB:
    case GL_BGR:
        components = 3;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
        components = 1;
        break;
    default:
        return 0;
    }
    switch (type)
    {
    case GL_UNSIGNED_BYTE:
        return components;
    case GL_FLOAT:
        return components * 4;
    default:
        return 0;
    }
}
