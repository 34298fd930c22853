/*
 * Reads a nonzero texture by attaching it to the reader's own framebuffer, then leaves the
 * transfer to LvReadPixelsWithin.
 */
#include "CTextureReader.h"

CTextureReader::CTextureReader() : m_fbo(LvGenFramebuffer()) {}

void CTextureReader::Read(GLuint nTexture, GLsizei nTextureWidth, GLsizei nTextureHeight, GLint x, GLint y,
                          GLsizei width, GLsizei height, GLenum format, GLenum type, void* pPixels)
{
    if (nTexture == 0)
    {
        LvReadPixelsWithin(0, 0, x, y, width, height, format, type, pPixels);
        return;
    }
    // Only the read binding changes, and it stays on this framebuffer afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo.Get());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nTexture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    LvReadPixelsWithin(nTextureWidth, nTextureHeight, x, y, width, height, format, type, pPixels);
}
