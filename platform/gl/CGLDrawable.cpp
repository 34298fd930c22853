/*
 * Gives fixed-function drawing code the front, back, auxiliary, depth, stencil and accumulation
 * buffers of a window, built from a framebuffer object. Colour buffers are textures, placed in
 * memory the processor can read directly when that is asked for and proves to work. The auxiliary
 * and accumulation buffers are made at first use. Accum keeps unscissored sub-frames aside as
 * copies and adds them together in one pass before another operation touches the accumulation
 * buffer. Calls that draw, read or make buffers need the GL context current, and most bind the
 * framebuffer themselves.
 */
#include "CGLDrawable.h"

#include "LvGL.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

// One pointer per thread, matching GL's rule that a context is current per thread. It owns
// nothing; the destructor clears it when it points to the drawable being destroyed.
thread_local CGLDrawable* gCurrentDrawable = nullptr;

// Bounded at 64 rounds, because glGetError can go on reporting an error without end, for instance
// when no context is current.
void DrainErrors()
{
    for (int n = 0; n < 64 && glGetError() != GL_NO_ERROR; ++n)
    {
    }
}

GLint GetInteger(GLenum pname)
{
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

// A program of this fragment shader alone (vertex processing stays fixed-function); an empty
// one when the source does not compile or link.
CGLProgram MakeFragmentProgram(const std::string& source)
{
    // Linking goes ahead even after a failed compile; both results are judged together at the end,
    // so there is a single way out for failure.
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    CGLProgram made(glCreateProgram());
    glAttachShader(made.Get(), shader);
    glLinkProgram(made.Get());
    // While attached, the shader is only marked for deletion; it goes away together with the
    // program.
    glDeleteShader(shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(made.Get(), GL_LINK_STATUS, &linked);
    if (compiled != GL_TRUE || linked != GL_TRUE)
        return CGLProgram();
    return made;
}

// A new texture for a buffer, bound, its storage still to be given.
CGLTexture BindNewColourTexture()
{
    // Leaves the new texture bound in place of the caller's, so each caller saves the old binding
    // first and puts it back.
    CGLTexture texture = LvGenTexture();
    glBindTexture(GL_TEXTURE_2D, texture.Get());
    // Sampled one texel per pixel when the accumulation draws it: no filtering, no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

CGLTexture MakeColourTexture(int width, int height, GLint internalFormat, GLenum type)
{
    // The storage has no defined contents yet; whoever needs zeros must clear it.
    GLint oldBinding = GetInteger(GL_TEXTURE_BINDING_2D);
    CGLTexture texture = BindNewColourTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, type, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldBinding));
    return texture;
}

void CheckComplete(GLenum target, const char* what)
{
    // The error is read first, so a failed allocation just before, such as out of memory, is
    // reported too. Callers drain old errors beforehand, or one of those would be blamed on the
    // new buffer.
    GLenum error = glGetError();
    GLenum status = glCheckFramebufferStatus(target);
    if (error != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE)
    {
        DrainErrors();
        throw std::runtime_error(std::string("cannot make the ") + what + " (GL error " +
                                 std::to_string(error) + ", framebuffer status " + std::to_string(status) +
                                 ")");
    }
}

// The fixed layout of the framebuffer: front at attachment 0, back at 1, auxiliary at 2. GL_NONE
// is the answer both for GL_NONE itself and for names not listed, GL_FRONT_AND_BACK among them, so
// callers that must tell these apart look at the argument too.
GLenum AttachmentOf(GLenum buffer)
{
    switch (buffer)
    {
    case GL_FRONT:
    case GL_FRONT_LEFT:
    case GL_LEFT:
        return GL_COLOR_ATTACHMENT0;
    case GL_BACK:
    case GL_BACK_LEFT:
        return GL_COLOR_ATTACHMENT1;
    case GL_AUX0:
        return GL_COLOR_ATTACHMENT2;
    default:
        return GL_NONE;
    }
}

// Saves and restores everything the accumulation's full-screen quad changes, so the drawing
// code around it sees its blend modes, matrices, viewport, textures and stencil unchanged.
class StAccumState
{
public:
    // The current program and the framebuffer bindings are not covered by glPushAttrib, so they
    // are read into members. The attribute push comes before the first change to the active
    // texture unit or the matrix mode.
    StAccumState()
    {
        m_nActiveTexture = GetInteger(GL_ACTIVE_TEXTURE);
        m_nProgram = GetInteger(GL_CURRENT_PROGRAM);
        m_nDrawFramebuffer = GetInteger(GL_DRAW_FRAMEBUFFER_BINDING);
        m_nReadFramebuffer = GetInteger(GL_READ_FRAMEBUFFER_BINDING);
        m_nClampVertex = GetInteger(GL_CLAMP_VERTEX_COLOR);
        m_nClampFragment = GetInteger(GL_CLAMP_FRAGMENT_COLOR);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // The texture matrix stack belongs to the active unit. Unit 0 is chosen here and again in
        // the destructor, so that push and pop meet the same stack.
        glActiveTexture(GL_TEXTURE0);
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW})
        {
            glMatrixMode(mode);
            glPushMatrix();
            glLoadIdentity();
        }
    }
    // Matrices are popped first, while the attribute stack still holds the caller's matrix mode to
    // put back afterwards.
    ~StAccumState()
    {
        glActiveTexture(GL_TEXTURE0);
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW})
        {
            glMatrixMode(mode);
            glPopMatrix();
        }
        // The attribute stack puts draw and read buffers back into whatever framebuffer is
        // bound, so the caller's bindings come back first.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_nDrawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_nReadFramebuffer));
        glPopAttrib();
        glClampColor(GL_CLAMP_VERTEX_COLOR, static_cast<GLenum>(m_nClampVertex));
        glClampColor(GL_CLAMP_FRAGMENT_COLOR, static_cast<GLenum>(m_nClampFragment));
        glUseProgram(static_cast<GLuint>(m_nProgram));
        glActiveTexture(static_cast<GLenum>(m_nActiveTexture));
    }
    // A copy would pop the matrix and attribute stacks a second time.
    StAccumState(const StAccumState&) = delete;
    StAccumState& operator=(const StAccumState&) = delete;

private:
    GLint m_nActiveTexture = GL_TEXTURE0;
    GLint m_nProgram = 0;
    GLint m_nDrawFramebuffer = 0;
    GLint m_nReadFramebuffer = 0;
    GLint m_nClampVertex = GL_TRUE;
    GLint m_nClampFragment = GL_FIXED_ONLY;
};

// Plain fixed-function state for the quad: nothing but texture-times-colour and the blend
// chosen by the operation reaches the pixels.
void SetPlainState(int width, int height)
{
    // Needs a live StAccumState: it overwrites the state without saving it, and glOrtho multiplies
    // onto the identity matrix that object loaded. The scissor test is missing from the list on
    // purpose, because accumulation operations respect the caller's scissor box.
    glUseProgram(0);
    static const GLenum OFF[] = {GL_BLEND,
                                 GL_DEPTH_TEST,
                                 GL_STENCIL_TEST,
                                 GL_ALPHA_TEST,
                                 GL_CULL_FACE,
                                 GL_LIGHTING,
                                 GL_FOG,
                                 GL_COLOR_SUM,
                                 GL_COLOR_LOGIC_OP,
                                 GL_POLYGON_STIPPLE,
                                 GL_POLYGON_SMOOTH,
                                 GL_DITHER,
                                 GL_MULTISAMPLE,
                                 GL_SAMPLE_ALPHA_TO_COVERAGE,
                                 GL_FRAMEBUFFER_SRGB,
                                 GL_RASTERIZER_DISCARD};
    for (GLenum cap : OFF)
        glDisable(cap);
    GLint clipPlanes = GetInteger(GL_MAX_CLIP_PLANES);
    for (GLint n = 0; n < clipPlanes; ++n)
        glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + n));
    GLint units = GetInteger(GL_MAX_TEXTURE_UNITS);
    // Counts down so that the loop ends on unit 0, which the texture environment call after it and
    // the quad's texture then use. With 4 units the order is 3, 2, 1, 0.
    for (GLint n = units - 1; n >= 0; --n)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + n));
        for (GLenum cap :
             {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE,
              GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            glDisable(cap);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_FLAT);
    glBlendEquation(GL_FUNC_ADD);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    // Maps 0..1 in both directions onto the whole viewport, so the quad's corners double as its
    // texture coordinates.
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    // Weights above 1 (GL_MULT, GL_RETURN) and sums above 1 must reach the float buffer as
    // they are; the 8-bit buffers still clamp on the way in.
    glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FIXED_ONLY);
}

// Position and texture coordinate are the same numbers, so with a viewport of the texture's size
// each texel falls on its own pixel. Only unit 0 receives coordinates; the summing shader reads
// all its textures with them.
void DrawFullQuad(bool bTextured)
{
    glBegin(GL_QUADS);
    const GLfloat CORNERS[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : CORNERS)
    {
        if (bTextured)
            glTexCoord2f(corner[0], corner[1]);
        glVertex2f(corner[0], corner[1]);
    }
    glEnd();
}

} // namespace

CGLDrawable::CGLDrawable(int width, int height, bool bMappedColour)
    : m_nWidth(width), m_nHeight(height), m_bMapped(bMappedColour)
{
    // The size has to suit the colour textures, the depth renderbuffer and the viewport alike, so
    // the smallest limit counts. With 16384 for textures and renderbuffers and a viewport limit of
    // 32768, the largest width is 16384. The check comes before any GL object is made.
    GLint maxTexture = GetInteger(GL_MAX_TEXTURE_SIZE);
    GLint maxRenderbuffer = GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    GLint limitX = std::min({maxTexture, maxRenderbuffer, maxViewport[0]});
    GLint limitY = std::min({maxTexture, maxRenderbuffer, maxViewport[1]});
    if (width <= 0 || height <= 0 || width > limitX || height > limitY)
        throw std::invalid_argument("drawable size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is outside 1 x 1 .. " +
                                    std::to_string(limitX) + " x " + std::to_string(limitY));
    // From here to CheckComplete errors are left to gather, so that a failure in any step between
    // is reported there.
    DrainErrors();
    m_texFront = MakeColourBuffer(m_mapFront);
    m_texBack = MakeColourBuffer(m_mapBack);
    // Both buffers must be mapped for direct reading to be offered. If either fell back to plain
    // storage, the flag goes off and a later auxiliary buffer is plain as well.
    m_bMapped = m_mapFront != nullptr && m_mapBack != nullptr;
    m_rbDepthStencil = LvGenRenderbuffer();
    GLint oldRenderbuffer = GetInteger(GL_RENDERBUFFER_BINDING);
    glBindRenderbuffer(GL_RENDERBUFFER, m_rbDepthStencil.Get());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderbuffer));

    m_fbo = LvGenFramebuffer();
    Bind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texFront.Get(), 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, m_texBack.Get(), 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_rbDepthStencil.Get());
    CheckComplete(GL_FRAMEBUFFER, "drawable");
    // Before the buffers are cleared: the wait for the check's two pixels is then no longer than
    // their own drawing.
    if (m_bMapped)
        m_bMapped = MappedLayoutHolds();

    // New storage holds undefined contents. The caller's scissor box, write masks and clear values
    // would spoil the clear, so they are set aside for it.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    const GLenum BOTH[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, BOTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPopAttrib();
    // Which buffers are drawn to and read from is stored in the framebuffer object. The choice is
    // made after glPopAttrib, which would otherwise put back the draw buffer saved before the
    // clear.
    glDrawBuffer(AttachmentOf(m_eDrawBuffer));
    glReadBuffer(AttachmentOf(m_eReadBuffer));
}

// Mapped storage is tried only while m_bMapped is set. When Make gives nothing, mapped stays null
// and the same texture receives ordinary RGBA8 storage, so a usable texture object comes back
// either way.
CGLTexture CGLDrawable::MakeColourBuffer(std::unique_ptr<CMappedColourTexture>& mapped)
{
    if (!m_bMapped)
        return MakeColourTexture(m_nWidth, m_nHeight, GL_RGBA8, GL_UNSIGNED_BYTE);
    GLint oldBinding = GetInteger(GL_TEXTURE_BINDING_2D);
    CGLTexture texture = BindNewColourTexture();
    mapped = CMappedColourTexture::Make(texture.Get(), m_nWidth, m_nHeight);
    if (mapped == nullptr)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_nWidth, m_nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldBinding));
    return texture;
}

// Writes known pixels through GL, waits, and looks for them through the mapped pointer. A false
// result makes the constructor turn m_bMapped off, after which MappedPixels returns null.
bool CGLDrawable::MappedLayoutHolds()
{
    // The top row's first pixel and the bottom row's last, each a colour of its own, written into
    // the front buffer: the rows' distance and the pixels' order both show. Written as texture
    // images, which the rasterizer copies in at once, they need no program compiled to draw them.
    struct SMark
    {
        GLint x, y;
        GLubyte rgba[4];
    };
    // At 640 x 480 the marks sit at (0, 479) and (639, 0), so the bytes are expected at 479 *
    // nRowBytes and at 639 * 4 = 2556.
    const SMark MARKS[] = {{0, m_nHeight - 1, {1, 2, 3, 4}}, {m_nWidth - 1, 0, {5, 6, 7, 8}}};
    // In a 1 x 1 buffer both marks are the same pixel: the second would overwrite the first, and
    // the comparison would fail on a correct layout.
    const int nMarks = m_nWidth == 1 && m_nHeight == 1 ? 1 : 2;
    GLint oldBinding = GetInteger(GL_TEXTURE_BINDING_2D);
    GLint oldUnpack = GetInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    // With an unpack buffer bound, GL would take the address of the mark's bytes for an offset
    // into that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, m_texFront.Get());
    // The caller's row length, skips and alignment would shift where the four bytes are read from;
    // they return with the pop.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    for (int n = 0; n < nMarks; ++n)
        glTexSubImage2D(GL_TEXTURE_2D, 0, MARKS[n].x, MARKS[n].y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        MARKS[n].rgba);
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldBinding));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(oldUnpack));
    // The processor reads the memory itself next, so the writes must have been carried out, not
    // merely queued.
    glFinish();
    const std::uint8_t* pPixels = m_mapFront->Pixels();
    const std::size_t nRowBytes = m_mapFront->RowBytes();
    bool bHolds = glGetError() == GL_NO_ERROR;
    for (int n = 0; n < nMarks; ++n)
    {
        const SMark& mark = MARKS[n];
        bHolds = bHolds && std::memcmp(pPixels + std::size_t(mark.y) * nRowBytes + std::size_t(mark.x) * 4,
                                       mark.rgba, 4) == 0;
    }
    return bHolds;
}

// Null means the caller has to read through GL, and nRowBytes is then left untouched. Row 0 is the
// bottom row, and rows lie nRowBytes apart, which may differ from width * 4. The call does not
// wait for drawing to end, unlike the layout check, which runs glFinish before it looks.
const std::uint8_t* CGLDrawable::MappedPixels(GLenum buffer, std::size_t& nRowBytes) const
{
    if (!m_bMapped)
        return nullptr;
    const CMappedColourTexture* pMapped = nullptr;
    switch (AttachmentOf(buffer))
    {
    case GL_COLOR_ATTACHMENT0:
        pMapped = m_mapFront.get();
        break;
    case GL_COLOR_ATTACHMENT1:
        pMapped = m_mapBack.get();
        break;
    case GL_COLOR_ATTACHMENT2:
        pMapped = m_mapAux.get();
        break;
    default:
        break;
    }
    if (pMapped == nullptr)
        return nullptr;
    nRowBytes = pMapped->RowBytes();
    return pMapped->Pixels();
}

// Attaches to whatever framebuffer is bound, so callers Bind first. A second call finds the
// texture and returns, which keeps the picture already drawn there.
void CGLDrawable::MakeAuxBuffer()
{
    if (m_texAux.Get() != 0)
        return;
    m_texAux = MakeColourBuffer(m_mapAux);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, m_texAux.Get(), 0);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT2);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    glDrawBuffer(AttachmentOf(m_eDrawBuffer));
}

CGLDrawable::~CGLDrawable()
{
    // Keeps Current from handing out a destroyed drawable; another drawable's entry is left alone.
    if (gCurrentDrawable == this)
        gCurrentDrawable = nullptr;
}

void CGLDrawable::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo.Get());
}

void CGLDrawable::MakeCurrent()
{
    Bind();
    gCurrentDrawable = this;
    // The viewport is set to the full size the first time only, as GL does when a context first
    // meets a window. Later calls keep the viewport the drawing code has chosen.
    if (!m_bViewportSet)
    {
        glViewport(0, 0, m_nWidth, m_nHeight);
        m_bViewportSet = true;
    }
}

// On success the stream buffer stays bound with room for at least the bytes asked for. It only
// grows: after 4096, a request for 1000 keeps the storage and one for 8192 replaces it, losing the
// contents.
bool CGLDrawable::BindStreamBuffer(GLsizeiptr bytes)
{
    if (m_vboStream.Get() == 0)
        m_vboStream = LvGenBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, m_vboStream.Get());
    if (m_nStreamBytes < bytes)
    {
        // Old errors are removed so that the check after the allocation speaks for the allocation
        // alone.
        DrainErrors();
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        if (glGetError() != GL_NO_ERROR)
        {
            // Nothing stays bound after a failure, and the size of 0 makes the next call with a
            // positive size allocate again.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            m_nStreamBytes = 0;
            return false;
        }
        m_nStreamBytes = bytes;
    }
    return true;
}

CGLDrawable* CGLDrawable::Current()
{
    return gCurrentDrawable;
}

void CGLDrawable::ForgetCurrent()
{
    gCurrentDrawable = nullptr;
}

void CGLDrawable::DrawBuffer(GLenum buffer)
{
    Bind();
    // The attachment must exist before it is selected, because drawing to a missing one would make
    // the framebuffer incomplete.
    if (buffer == GL_AUX0)
        MakeAuxBuffer();
    if (buffer == GL_FRONT_AND_BACK)
    {
        // No single attachment name stands for two buffers, so this case needs a list.
        const GLenum BOTH[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, BOTH);
    }
    else if (buffer == GL_NONE || AttachmentOf(buffer) != GL_NONE)
    {
        // GL_NONE is a valid choice that switches colour writes off, hence the separate test:
        // AttachmentOf alone cannot tell it from an unknown buffer.
        glDrawBuffer(AttachmentOf(buffer));
    }
    else
    {
        return; // not a buffer this drawable has; GL would refuse it and keep the old one
    }
    m_eDrawBuffer = buffer;
}

void CGLDrawable::ReadBuffer(GLenum buffer)
{
    Bind();
    if (buffer == GL_AUX0)
        MakeAuxBuffer();
    // An unknown name leaves the earlier choice in force, both in GL and in m_eReadBuffer.
    // GL_FRONT_AND_BACK falls here too, since reading needs a single source.
    if (buffer != GL_NONE && AttachmentOf(buffer) == GL_NONE)
        return;
    glReadBuffer(AttachmentOf(buffer));
    m_eReadBuffer = buffer;
}

// Gives 0 for a name without a buffer and for the auxiliary buffer before its first use. Accum
// relies on the 0 to recognise that there is no picture to take.
GLuint CGLDrawable::Texture(GLenum buffer) const
{
    switch (AttachmentOf(buffer))
    {
    case GL_COLOR_ATTACHMENT0:
        return m_texFront.Get();
    case GL_COLOR_ATTACHMENT1:
        return m_texBack.Get();
    case GL_COLOR_ATTACHMENT2:
        return m_texAux.Get();
    default:
        return 0;
    }
}

// Returns with the drawable's own framebuffer bound when it has built the buffer, but leaves the
// binding alone when the buffer already exists, so callers bind what they need afterwards.
void CGLDrawable::MakeAccumBuffer()
{
    if (m_fboAccum.Get() != 0)
        return;
    DrainErrors();
    // Thirty-two bit floats let sums go above 1 and keep small weights exact enough. Texture and
    // framebuffer stay in locals until all has worked, so a failure leaves the members empty and a
    // later call starts afresh.
    CGLTexture texture = MakeColourTexture(m_nWidth, m_nHeight, GL_RGBA32F, GL_FLOAT);
    CGLFramebuffer fbo = LvGenFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.Get());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Get(), 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    try
    {
        CheckComplete(GL_FRAMEBUFFER, "accumulation buffer");
    }
    catch (...)
    {
        // The local framebuffer is deleted as the exception leaves; binding the drawable first
        // keeps GL from falling back to framebuffer 0.
        Bind();
        throw;
    }
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    Bind();
    m_texAccum = std::move(texture);
    m_fboAccum = std::move(fbo);
}

// Mirrors glAccum. Sub-frames kept aside are added before any operation that is carried out at
// once, so the result is as if all had run in order. For example, two GL_ACCUM calls with 0.5 are
// only stored, and a GL_RETURN with 1 first sums both and then draws the result.
void CGLDrawable::Accum(GLenum op, GLfloat value)
{
    switch (op)
    {
    case GL_ACCUM:
    case GL_LOAD:
    case GL_ADD:
    case GL_MULT:
    case GL_RETURN:
        break;
    default:
        return;
    }
    if ((op == GL_ACCUM || op == GL_LOAD) && Texture(m_eReadBuffer) == 0)
        return; // no read buffer to take the picture from
    MakeAccumBuffer();
    Bind();
    // A blended pass into the float buffer per sub-frame was most of a high-quality blur's
    // cost: unscissored sub-frames are kept aside and added together in one pass, before
    // anything else uses the buffer.
    if (op == GL_ACCUM && !glIsEnabled(GL_SCISSOR_TEST))
    {
        // The copy covers the full picture and remembers no scissor box, which is why a scissored
        // GL_ACCUM takes the direct path below.
        HoldSubFrame(value);
        return;
    }
    AddHeldSubFrames();
    // Restores the caller's state when the function ends, after the quad is drawn.
    StAccumState saved;
    SetPlainState(m_nWidth, m_nHeight);
    DrawAccumQuad(op, value);
}

// Stores a copy of the selected read buffer with its weight, as the drawing code is free to paint
// over the original at once.
void CGLDrawable::HoldSubFrame(GLfloat value)
{
    // When the slots are full they are summed first, which sets m_nHeld to 0 and makes the index
    // below valid again.
    if (m_nHeld == kMaxHeldSubFrames)
        AddHeldSubFrames();
    // Slots keep their textures after being summed, so each is allocated once and then reused for
    // later sub-frames.
    CGLTexture& texture = m_arrHeldTex[m_nHeld];
    if (texture.Get() == 0)
        texture = MakeColourTexture(m_nWidth, m_nHeight, GL_RGBA8, GL_UNSIGNED_BYTE);
    if (m_fboHold.Get() == 0)
        m_fboHold = LvGenFramebuffer();
    // Copied byte for byte; only the framebuffer bindings change, and they are put back.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fboHold.Get());
    // One framebuffer serves all slots, with the slot's texture attached anew for each copy. A new
    // framebuffer object draws to attachment 0 by default, so no draw buffer is chosen.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Get(), 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo.Get());
    glBlitFramebuffer(0, 0, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Bind();
    m_arrHeldWeight[m_nHeld++] = value;
}

// The number of samplers is part of the source, so there is one program for each count, kept at
// index count - 1. count must lie between 1 and the number of slots; 0 comes back when the shader
// cannot be built.
GLuint CGLDrawable::SumProgram(int count)
{
    CGLProgram& program = m_arrSumProgram[count - 1];
    if (program.Get() != 0)
        return program.Get();
    // For a count of 2 this declares w[2], t0 and t1, and the body becomes w[0] * t0 + w[1] * t1,
    // each texture read at the same coordinates.
    std::string source = "#version 120\nuniform float w[" + std::to_string(count) + "];\n";
    for (int n = 0; n < count; ++n)
        source += "uniform sampler2D t" + std::to_string(n) + ";\n";
    source += "void main()\n{\n    vec4 sum = vec4(0.0);\n";
    for (int n = 0; n < count; ++n)
        source += "    sum += w[" + std::to_string(n) + "] * texture2D(t" + std::to_string(n) +
                  ", gl_TexCoord[0].st);\n";
    source += "    gl_FragColor = sum;\n}\n";
    program = MakeFragmentProgram(source);
    return program.Get();
}

GLuint CGLDrawable::QuadUnitsProgram()
{
    // Success and failure are both remembered, so checks and compiling happen once and later calls
    // get the same program or 0.
    if (m_bQuadUnitsTried)
        return m_progQuadUnits.Get();
    m_bQuadUnitsTried = true;
    // The software rasterizer copies the state of every texture unit into its frame for each
    // draw whose textures differ from the draw before; quads of interleaved textures then
    // cost more in those copies than in their pixels. A GPU changes textures cheaply, and
    // picking a sampler per primitive is beyond what GLSL promises (array indices must be
    // the same over a draw), so there fixed-function texturing stays.
    if (!LvOnSoftwareRasterizer() || GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS) < kLvQuadUnits)
        return 0;
    // The fragment takes the unit from its primitive's vertices (all alike, so the
    // interpolated value is the vertex's up to rounding). Vertex processing stays
    // fixed-function, so positions, colours and coordinates are those of the plain path.
    const std::string units = std::to_string(kLvQuadUnits);
    // The third texture coordinate carries the unit, plus a marker for alpha-only or untextured
    // quads. Adding 0.5 before the cut turns 2.9999 back into 3. The remainder names the unit only
    // while both markers are multiples of kLvQuadUnits, and the untextured marker must be the
    // larger for its quads to turn white as well as opaque.
    const std::string source = "#version 400 compatibility\n"
                               "uniform sampler2D units[" +
                               units +
                               "];\n"
                               "void main()\n"
                               "{\n"
                               "    int code = int(gl_TexCoord[0].p + 0.5);\n"
                               "    vec4 texel = texture(units[code % " +
                               units +
                               "], gl_TexCoord[0].st);\n"
                               "    if (code >= " +
                               std::to_string(kLvQuadAlphaOnly) +
                               ")\n"
                               "        texel.rgb = vec3(1.0);\n"
                               "    if (code >= " +
                               std::to_string(kLvQuadUntextured) +
                               ")\n"
                               "        texel.a = 1.0;\n"
                               "    gl_FragColor = gl_Color * texel;\n"
                               "}\n";
    CGLProgram made = MakeFragmentProgram(source);
    if (made.Get() == 0)
        return 0;
    // Array element n reads texture unit n. The values are stored in the program object, so
    // setting them once is enough.
    GLint samplers[kLvQuadUnits];
    for (int n = 0; n < kLvQuadUnits; ++n)
        samplers[n] = n;
    // glUniform acts on the program in use, so this one is switched in for the call and the
    // caller's is put back.
    const GLint oldProgram = GetInteger(GL_CURRENT_PROGRAM);
    glUseProgram(made.Get());
    glUniform1iv(glGetUniformLocation(made.Get(), "units"), kLvQuadUnits, samplers);
    glUseProgram(static_cast<GLuint>(oldProgram));
    m_progQuadUnits = std::move(made);
    return m_progQuadUnits.Get();
}

// Adds weight times picture for each held sub-frame to the accumulation buffer and empties the
// hold. Pixel values of 200 and 100 with weights of 0.5 add 150/255, about 0.588. MakeAccumBuffer
// must have run before; Accum and Clear see to that.
void CGLDrawable::AddHeldSubFrames()
{
    const int count = m_nHeld;
    if (count == 0)
        return;
    // Only the count is reset; the textures and weights are still read below through count.
    m_nHeld = 0;
    StAccumState saved;
    SetPlainState(m_nWidth, m_nHeight);
    // The sub-frames were taken without a scissor box, so none applies now either.
    glDisable(GL_SCISSOR_TEST);
    const GLuint program = SumProgram(count);
    if (program == 0)
    {
        // Without shaders the sub-frames go in one pass each, as they would have at once.
        for (int n = 0; n < count; ++n)
        {
            glActiveTexture(GL_TEXTURE0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fboAccum.Get());
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glBindTexture(GL_TEXTURE_2D, m_arrHeldTex[n].Get());
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            // Source and destination both count in full, so each pass adds to what earlier passes
            // left.
            glBlendFunc(GL_ONE, GL_ONE);
            glColor4f(m_arrHeldWeight[n], m_arrHeldWeight[n], m_arrHeldWeight[n], m_arrHeldWeight[n]);
            DrawFullQuad(true);
        }
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fboAccum.Get());
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(program);
    glUniform1fv(glGetUniformLocation(program, "w"), count, m_arrHeldWeight);
    for (int n = 0; n < count; ++n)
    {
        // SetPlainState switched texturing off on the units, but a shader samples whatever texture
        // is bound, so binding alone is enough.
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + n));
        glBindTexture(GL_TEXTURE_2D, m_arrHeldTex[n].Get());
        glUniform1i(glGetUniformLocation(program, ("t" + std::to_string(n)).c_str()), n);
    }
    glActiveTexture(GL_TEXTURE0);
    DrawFullQuad(true);
}

// Draws one operation as a quad; Accum must have saved the state and called SetPlainState before.
void CGLDrawable::DrawAccumQuad(GLenum op, GLfloat value)
{
    if (op == GL_RETURN)
    {
        // Into the selected draw buffers, through the caller's colour mask and scissor only.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo.Get());
        glBindTexture(GL_TEXTURE_2D, m_texAccum.Get());
        glEnable(GL_TEXTURE_2D);
    }
    else
    {
        // Writes into the accumulation buffer are never masked; the scissor still applies.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fboAccum.Get());
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (op == GL_ACCUM || op == GL_LOAD)
        {
            // The picture comes straight from the read buffer's texture. That is allowed because
            // the target is the accumulation framebuffer, so no texture is read and written in the
            // same pass.
            glBindTexture(GL_TEXTURE_2D, Texture(m_eReadBuffer));
            glEnable(GL_TEXTURE_2D);
        }
        // GL_LOAD runs without blending and so replaces the old contents.
        if (op != GL_LOAD)
        {
            glEnable(GL_BLEND);
            // ACCUM and ADD add to what is there; MULT scales it by the quad's colour.
            if (op == GL_MULT)
                glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            else
                glBlendFunc(GL_ONE, GL_ONE);
        }
    }
    // The value travels as the quad's colour: it scales the texture for GL_ACCUM, GL_LOAD and
    // GL_RETURN, is itself the amount for GL_ADD, and the factor for GL_MULT. GL_MULT with 0.5 on
    // a stored 0.8 gives 0 + 0.8 * 0.5 = 0.4.
    glColor4f(value, value, value, value);
    DrawFullQuad(op == GL_RETURN || op == GL_ACCUM || op == GL_LOAD);
}

// Only remembers the colour; Clear applies it when the accumulation bit is set.
void CGLDrawable::ClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    m_arrAccumClear[0] = red;
    m_arrAccumClear[1] = green;
    m_arrAccumClear[2] = blue;
    m_arrAccumClear[3] = alpha;
}

void CGLDrawable::Clear(GLbitfield mask)
{
    if (mask & GL_ACCUM_BUFFER_BIT)
    {
        MakeAccumBuffer();
        // The clear obeys the scissor box, so outside it the held sub-frames still count. Adding
        // them first also keeps them from landing on the cleared buffer later.
        AddHeldSubFrames();
        // Saved while the drawable is bound: the attribute stack restores draw buffers into
        // whichever framebuffer is bound when it pops.
        Bind();
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fboAccum.Get());
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(m_arrAccumClear[0], m_arrAccumClear[1], m_arrAccumClear[2], m_arrAccumClear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        Bind();
        glPopAttrib();
    }
    Bind();
    // The accumulation bit has been served above by a framebuffer of its own, so just the
    // drawable's own buffers are left for glClear.
    mask &= ~static_cast<GLbitfield>(GL_ACCUM_BUFFER_BIT);
    if (mask != 0)
        glClear(mask);
}

void CGLDrawable::ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             void* pPixels)
{
    // Reads the buffer last chosen with ReadBuffer, since that choice is part of the framebuffer
    // bound here.
    Bind();
    LvReadPixelsWithin(m_nWidth, m_nHeight, x, y, width, height, format, type, pPixels);
}

// Reads a rectangle that may stick out of the buffer. pPixels must have room for width * height
// pixels without gaps between rows; places outside the buffer become zero. An unsupported format,
// an empty size or a null pointer leaves the memory untouched.
void LvReadPixelsWithin(GLsizei nBufferWidth, GLsizei nBufferHeight, GLint x, GLint y, GLsizei width,
                        GLsizei height, GLenum format, GLenum type, void* pPixels)
{
    int bytesPerPixel = LvBytesPerPixel(format, type);
    if (bytesPerPixel == 0 || width <= 0 || height <= 0 || pPixels == nullptr)
        return;
    // Cuts the rectangle to the buffer. With a buffer 100 wide, x = -10 and width = 30, left is 0
    // and right is 20.
    GLint left = std::max(x, 0);
    GLint bottom = std::max(y, 0);
    GLint right = std::min<GLint>(x + width, nBufferWidth);
    GLint top = std::min<GLint>(y + height, nBufferHeight);
    bool bInside = left == x && bottom == y && right == x + width && top == y + height;
    // Zeros are needed only when some part lies outside; a rectangle fully inside is overwritten
    // completely.
    if (!bInside)
        std::memset(pPixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel);
    if (left >= right || bottom >= top)
        return;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows keep the full requested width in memory, and the skips move the clipped part to its
    // place. In the example above, 20 pixels are written per row, starting 10 pixels in, with rows
    // 30 pixels apart.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    glPixelStorei(GL_PACK_SKIP_PIXELS, left - x);
    glPixelStorei(GL_PACK_SKIP_ROWS, bottom - y);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    // A bound pack buffer would turn pPixels into an offset, so it is unbound for the read; the
    // client attribute stack does not restore it on every driver, hence the explicit rebind.
    GLint packBuffer = GetInteger(GL_PIXEL_PACK_BUFFER_BINDING);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadPixels(left, bottom, right - left, top - bottom, format, type, pPixels);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    glPopClientAttrib();
}
