#pragma once
// The drawing API of every OpenGL user: fixed-function GL (compatibility profile) plus the
// few calls that stand in for what a real window drawable had and a framebuffer object has
// not: front and back buffer selection, the accumulation buffer and its depth query.
// Each Lv call acts on the drawable made current last (CGLDrawable::MakeCurrent).

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// In place of glDrawBuffer / glReadBuffer: GL_FRONT (the colour target), GL_BACK (the alpha
// target), GL_FRONT_AND_BACK (drawing only) or GL_NONE.
void LvDrawBuffer(GLenum buffer);
void LvReadBuffer(GLenum buffer);

// In place of glAccum, glClearAccum and glClear (which also clears the accumulation buffer
// when GL_ACCUM_BUFFER_BIT is set).
void LvAccum(GLenum op, GLfloat value);
void LvClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void LvClear(GLbitfield mask);

// In place of glGetIntegerv: answers GL_ACCUM_RED_BITS .. GL_ACCUM_ALPHA_BITS for the
// emulated buffer (16 while a drawable is current, else 0) and passes the rest through.
void LvGetIntegerv(GLenum pname, GLint* pValues);

// Binds to GL_ARRAY_BUFFER a vertex buffer of the current drawable that holds at least
// bytes, for vertices written once (mapped with GL_MAP_INVALIDATE_BUFFER_BIT) and drawn once.
// Drawn from a buffer object, vertices are read where they are; from client arrays the driver
// first copies every draw's vertices into fresh memory of its own. False, with nothing bound,
// when there is no current drawable or the buffer cannot be made.
bool LvBindStreamBuffer(GLsizeiptr bytes);

// Quads of several textures drawn without rebinding textures between draws: a fragment
// program that textures each fragment from one of the first kLvQuadUnits texture units and
// modulates the primary colour by it, as fixed-function GL_MODULATE does for the texture's
// base format. The third texture coordinate of a vertex (alike over a primitive) picks the
// unit; kLvQuadAlphaOnly added to it marks a GL_ALPHA texture (colour from the vertex alone),
// kLvQuadUntextured a texture without an image (the vertex colour alone, as a fixed-function
// unit with an incomplete texture draws). 0 where the drawing would not gain by it or it
// cannot be made (see CGLDrawable::QuadUnitsProgram); fixed-function texturing then serves.
constexpr int kLvQuadUnits = 16;
constexpr int kLvQuadAlphaOnly = 16;
constexpr int kLvQuadUntextured = 32;
GLuint LvQuadUnitsProgram();

// True when the current context draws with the software rasterizer (llvmpipe), whose costs
// some drawing is arranged for.
bool LvOnSoftwareRasterizer();

// In place of glReadPixels from the current read buffer. Rows are packed tightly (no row
// padding whatever GL_PACK_ALIGNMENT says), bottom row first; pixels of the rectangle
// outside the drawable come back as zero bytes instead of being left undefined.
// Formats: GL_RGBA, GL_BGRA, GL_RGB, GL_BGR, GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA,
// GL_LUMINANCE, GL_LUMINANCE_ALPHA; types GL_UNSIGNED_BYTE and GL_FLOAT.
void LvReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pPixels);

// LvReadPixels from the read buffer bound now, which is nBufferWidth x nBufferHeight.
void LvReadPixelsWithin(GLsizei nBufferWidth, GLsizei nBufferHeight, GLint x, GLint y, GLsizei width,
                        GLsizei height, GLenum format, GLenum type, void* pPixels);

// Size in bytes of one pixel in LvReadPixels' formats and types, 0 for any other.
int LvBytesPerPixel(GLenum format, GLenum type);

// The accumulation depth the emulated buffer reports; below this the high-quality blur
// would be refused.
constexpr GLint kLvAccumBits = 16;
