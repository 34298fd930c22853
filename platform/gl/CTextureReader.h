#pragma once
// Reads pictures out of textures drawn in another context of the same share group, from the
// context current on this thread. In the software rasterizer a read in the drawing context
// waits for everything that context has queued; read from here, it waits for nothing: the
// caller waits for the picture's own fence first.
//
// Construct, use and destroy it with the reading context current.
#include "LvGLObject.h"

class CTextureReader
{
public:
    CTextureReader();

    // LvReadPixels from the texture, nTextureWidth x nTextureHeight; texture 0 reads as zero.
    void Read(GLuint nTexture, GLsizei nTextureWidth, GLsizei nTextureHeight, GLint x, GLint y, GLsizei width,
              GLsizei height, GLenum format, GLenum type, void* pPixels);

private:
    CGLFramebuffer m_fbo;
};
