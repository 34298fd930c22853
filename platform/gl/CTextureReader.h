#pragma once
// Reads pictures out of textures drawn in another context of the same share group, from the
// context current on this thread, so the drawing context goes on drawing meanwhile. The caller
// waits for the picture's own fence first. The read can still wait longer: the software
// rasterizer finishes everything queued so far before any read of a texture that a context
// still draws into or drew into a few pictures ago, so a read that starts after the drawing
// has queued the next picture waits until that one is rasterized too.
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
