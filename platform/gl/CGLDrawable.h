#pragma once
// What a double-buffered window with stencil and accumulation buffers gave the drawing code,
// made of framebuffer objects in whatever context is current: the front buffer (the colour
// picture), the back buffer (the alpha picture of the "dual" drawing), one depth 24 /
// stencil 8 buffer shared by both as on a real drawable, and an RGBA32F accumulation buffer
// built on first use. Both colour buffers are RGBA8 textures, so the accumulation can draw
// them with fixed-function GL only.
//
// Construct, use and destroy it with its context current.
#include "CMappedColourTexture.h"
#include "LvGL.h"
#include "LvGLObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CGLDrawable
{
public:
    // Throws std::invalid_argument for a size the GL cannot hold and std::runtime_error when
    // the buffers cannot be made. Both colour buffers and the stencil start cleared to 0;
    // drawing and reading start at the back buffer, as in a fresh double-buffered window.
    // With bMappedColour the colour buffers are textures in memory this process maps, where the
    // GL offers them, so that MappedPixels can read a finished picture without the GL.
    CGLDrawable(int width, int height, bool bMappedColour = false);
    ~CGLDrawable();
    CGLDrawable(const CGLDrawable&) = delete;
    CGLDrawable& operator=(const CGLDrawable&) = delete;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // Binds the buffers and makes this the drawable the Lv calls act on. The first time, the
    // viewport is set to the whole drawable, as a window's context starts.
    void MakeCurrent();
    static CGLDrawable* Current();
    static void ForgetCurrent();

    void DrawBuffer(GLenum buffer);
    void ReadBuffer(GLenum buffer);
    GLenum DrawBufferMode() const { return m_eDrawBuffer; }
    GLenum ReadBufferMode() const { return m_eReadBuffer; }

    // glAccum's operations on the emulated buffer: GL_ACCUM, GL_LOAD, GL_ADD, GL_MULT and
    // GL_RETURN. Like the real buffer they stay inside the scissor box and leave every piece
    // of GL state as they found it; GL_RETURN honours the colour mask and nothing else.
    void Accum(GLenum op, GLfloat value);
    void ClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void Clear(GLbitfield mask);

    void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                    void* pPixels);

    // The colour texture behind GL_FRONT or GL_BACK (0 for anything else), for showing a
    // buffer elsewhere.
    GLuint Texture(GLenum buffer) const;

    // The pixels of GL_FRONT, GL_BACK or GL_AUX0 in memory, bottom row first, nRowBytes apart;
    // null when this drawable's buffers are ordinary textures. They are the finished picture
    // only once a fence placed after the drawing has passed, and until the buffer is drawn into
    // again. GL_AUX0 has pixels once it has been drawn into.
    const std::uint8_t* MappedPixels(GLenum buffer, std::size_t& nRowBytes) const;

    // Binds to GL_ARRAY_BUFFER a buffer of at least this many bytes for vertices written once
    // and drawn once; made on first use and kept with the drawable. False when it cannot be
    // made (nothing is bound then).
    bool BindStreamBuffer(GLsizeiptr bytes);

    // The program of LvQuadUnitsProgram, made on first use and kept with the drawable; 0 on
    // any renderer but the software rasterizer, and where it cannot be made.
    GLuint QuadUnitsProgram();

    // Sub-frames a GL_ACCUM keeps aside before they are added to the buffer in one pass.
    static constexpr int kMaxHeldSubFrames = 8;

private:
    void Bind() const;
    void MakeAccumBuffer();
    // The auxiliary buffer, GL_AUX0: made (cleared to 0) the first time it is drawn or read.
    void MakeAuxBuffer();
    // A colour buffer of the drawable's size: mapped where asked for and possible.
    CGLTexture MakeColourBuffer(std::unique_ptr<CMappedColourTexture>& mapped);
    // Whether the mapped buffers hold the pixels where MappedPixels says: two marked pixels
    // are drawn and looked for. The buffers are cleared after it.
    bool MappedLayoutHolds();
    void DrawAccumQuad(GLenum op, GLfloat value);
    // GL_ACCUM without a scissor box: the read buffer is copied aside with its weight.
    void HoldSubFrame(GLfloat value);
    // Adds the sub-frames held aside into the buffer, each times its weight, in one pass.
    void AddHeldSubFrames();
    GLuint SumProgram(int count);

    int m_nWidth = 0;
    int m_nHeight = 0;
    // The colour buffers' memory where they are mapped, declared before the textures so that it
    // outlives them.
    bool m_bMapped = false;
    std::unique_ptr<CMappedColourTexture> m_mapFront;
    std::unique_ptr<CMappedColourTexture> m_mapBack;
    std::unique_ptr<CMappedColourTexture> m_mapAux;
    CGLTexture m_texFront;
    CGLTexture m_texBack;
    CGLTexture m_texAux;
    CGLRenderbuffer m_rbDepthStencil;
    CGLFramebuffer m_fbo;
    CGLTexture m_texAccum;
    CGLFramebuffer m_fboAccum;
    GLfloat m_arrAccumClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CGLTexture m_arrHeldTex[kMaxHeldSubFrames];
    GLfloat m_arrHeldWeight[kMaxHeldSubFrames] = {};
    int m_nHeld = 0;
    CGLFramebuffer m_fboHold;
    CGLProgram m_arrSumProgram[kMaxHeldSubFrames]; // element n sums n + 1 sub-frames
    CGLProgram m_progQuadUnits;
    bool m_bQuadUnitsTried = false;
    CGLBuffer m_vboStream;
    GLsizeiptr m_nStreamBytes = 0;
    GLenum m_eDrawBuffer = GL_BACK;
    GLenum m_eReadBuffer = GL_BACK;
    bool m_bViewportSet = false;
};
