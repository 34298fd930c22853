// GL texture names of every shape frame, kept in the flat frame order of the current library,
// the browse library and the project.
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LvGL.h"

#include <memory>
#include <new>
#include <vector>

namespace
{
// The list is passed by value so that FramesOfFolders can move its growing one in and take it back
// without copying. A null shape adds nothing, but each frame counted by GetFrameCount takes a
// place, even a null one; otherwise later frames would not match the indexes of
// TexturePointerToIndex.
std::vector<const CTexture*> FramesOfShapes(const CLvObArray& shapes,
                                            std::vector<const CTexture*> frames = {})
{
    for (int s = 0; s < shapes.GetSize(); ++s)
    {
        const auto* shape = static_cast<const CMultiTexture*>(shapes[s]);
        if (shape == nullptr)
            continue;
        for (int f = 0; f < shape->GetFrameCount(); ++f)
            frames.push_back(shape->GetFrame(f));
    }
    return frames;
}

std::vector<const CTexture*> FramesOfFolders(const CLvObArray& groups)
{
    std::vector<const CTexture*> frames;
    for (int g = 0; g < groups.GetSize(); ++g)
    {
        if (groups[g] != nullptr)
            frames =
                FramesOfShapes(static_cast<const CTextureGroup*>(groups[g])->m_arrShapes, std::move(frames));
    }
    return frames;
}

// The uploads read width x height pixels of the frame's kind from its buffer; a frame whose
// fields disagree with that has no image to give.
bool HasImage(const CTexture* frame)
{
    // For example, a frame 64 pixels wide needs 256 row bytes in colour and 64 in alpha.
    return frame != nullptr && frame->m_pPixels != nullptr && frame->m_nWidth > 0 && frame->m_nHeight > 0 &&
           frame->m_nRowBytes == frame->m_nWidth * (frame->m_bColor ? 4 : 1);
}

// Frame rows carry no padding, whatever their width.
class StTightUnpack
{
public:
    StTightUnpack()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_nSaved);
        // With GL's default alignment of 4, a 5-byte alpha row would be read as 8 bytes, skewing
        // the image and running past the buffer's end.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~StTightUnpack() { glPixelStorei(GL_UNPACK_ALIGNMENT, m_nSaved); }
    StTightUnpack(const StTightUnpack&) = delete;
    StTightUnpack& operator=(const StTightUnpack&) = delete;

private:
    GLint m_nSaved = 4;
};

// Leaves the new name bound, and Upload writes to whatever is bound, so a frame's upload must come
// before the next NewTexture.
uint32_t NewTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minifying filter expects mipmaps; only level 0 is uploaded, so without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

void Upload(GLint internalFormat, int width, int height, GLenum format, const void* pixels)
{
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
}

// A conversion buffer of width x height bytes; null when memory runs out, and the texture
// then stays without an image.
std::unique_ptr<unsigned char[]> NewPlane(const CTexture& frame)
{
    // The cast comes before the multiplication, so the size is worked out in size_t rather than
    // int.
    return std::unique_ptr<unsigned char[]>(
        new (std::nothrow) unsigned char[static_cast<size_t>(frame.m_nWidth) * frame.m_nHeight]());
}

// The colour name (RGBA8 or ALPHA8) and the luminance name of one frame.
void MakeColorAndLuminance(const CTexture* frame, uint32_t& color, uint32_t& lum)
{
    // A frame without an image still gets its names, so each array keeps one entry per frame.
    color = NewTexture();
    if (HasImage(frame))
    {
        if (frame->m_bColor)
            Upload(GL_RGBA8, frame->m_nWidth, frame->m_nHeight, GL_RGBA, frame->m_pPixels);
        else
            Upload(GL_ALPHA8, frame->m_nWidth, frame->m_nHeight, GL_ALPHA, frame->m_pPixels);
    }
    lum = NewTexture();
    if (!HasImage(frame))
        return;
    if (!frame->m_bColor)
    {
        Upload(GL_LUMINANCE8, frame->m_nWidth, frame->m_nHeight, GL_LUMINANCE, frame->m_pPixels);
        return;
    }
    if (auto plane = NewPlane(*frame))
    {
        const size_t n = static_cast<size_t>(frame->m_nWidth) * frame->m_nHeight;
        const unsigned char* p = frame->m_pPixels;
        for (size_t i = 0; i < n; ++i, p += 4)
        {
            // The weights add up to 1, so the grey stays within a byte, and the alpha then darkens
            // it. R, G, B, A of 200, 100, 50, 128 give 60 + 59 + 5.5 = 124.5, times 128/255 is
            // about 62.5, stored as 62.
            const float grey = 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
            plane[i] = static_cast<unsigned char>(grey * (p[3] / 255.0f));
        }
        Upload(GL_LUMINANCE8, frame->m_nWidth, frame->m_nHeight, GL_LUMINANCE, plane.get());
    }
}

// The project's alpha-pass name: a colour frame's A bytes, or a small black image for an
// alpha frame (whose colour name already serves the alpha pass).
uint32_t MakeAlphaPass(const CTexture* frame)
{
    const uint32_t name = NewTexture();
    if (!HasImage(frame))
        return name;
    if (!frame->m_bColor)
    {
        // 2 x 2 luminance pixels take exactly these 4 bytes because rows are unpacked without
        // padding.
        static const unsigned char black[4] = {};
        Upload(GL_LUMINANCE8, 2, 2, GL_LUMINANCE, black);
        return name;
    }
    if (auto plane = NewPlane(*frame))
    {
        const size_t n = static_cast<size_t>(frame->m_nWidth) * frame->m_nHeight;
        // A is the last of each pixel's 4 bytes: pixel 2 takes byte 11.
        for (size_t i = 0; i < n; ++i)
            plane[i] = frame->m_pPixels[4 * i + 3];
        Upload(GL_ALPHA8, frame->m_nWidth, frame->m_nHeight, GL_ALPHA, plane.get());
    }
    return name;
}

// Hands GL the array's storage in one call, from the first element on. An array with fewer than n
// names is left alone.
void DeleteNames(CLvDWordArray& names, int n)
{
    if (n > 0 && names.GetSize() >= n)
        glDeleteTextures(n, &names.ElementAt(0));
}
} // namespace

// Rebuilds both name arrays of the current or the browse library from its shape folders. It needs
// a current GL context, and has to run again when the folders' frames change, since entry k
// belongs to the k-th frame.
void CLvTextureNames::BuildParticleTextures(int bBrowse)
{
    CLvDWordArray& color = bBrowse ? m_arrBrowseTexColor : m_arrLibTexColor;
    CLvDWordArray& lum = bBrowse ? m_arrBrowseTexLum : m_arrLibTexLum;
    glEnable(GL_TEXTURE_2D);
    // The old names go first, as the loop below writes over the entries and GL would keep the
    // textures.
    if (color.GetSize() > 0)
        DestroyParticleTextures(0, bBrowse);
    const std::vector<const CTexture*> frames =
        FramesOfFolders(bBrowse ? Whole().m_arrBrowseTextureGroups : Whole().m_arrTextureGroups);
    const int n = static_cast<int>(frames.size());
    // Sized before the loop, which hands out references to the entries.
    color.SetSize(n, 5);
    lum.SetSize(n, 5);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    StTightUnpack unpack;
    for (int k = 0; k < n; ++k)
        MakeColorAndLuminance(frames[static_cast<size_t>(k)], color[k], lum[k]);
}

// Both arrays are released by the colour array's count, which works because the build sizes them
// alike. They are emptied only when nKeep is 0.
void CLvTextureNames::DestroyParticleTextures(int nKeep, int bBrowse)
{
    CLvDWordArray& color = bBrowse ? m_arrBrowseTexColor : m_arrLibTexColor;
    CLvDWordArray& lum = bBrowse ? m_arrBrowseTexLum : m_arrLibTexLum;
    const int n = color.GetSize();
    if (n == 0)
        return;
    DeleteNames(color, n);
    DeleteNames(lum, n);
    if (nKeep == 0)
    {
        color.RemoveAll();
        lum.RemoveAll();
    }
}

// The project's counterpart of BuildParticleTextures, with a third name per frame for the alpha
// pass. AdjustLocalTextures and RemoveLocalEmitterType call it after changing the shape list.
void CLvTextureNames::BuildLocalTextures()
{
    glEnable(GL_TEXTURE_2D);
    DestroyLocalTextures();
    const std::vector<const CTexture*> frames = FramesOfShapes(Whole().m_arrProjShapes);
    const int n = static_cast<int>(frames.size());
    m_arrProjTexColor.SetSize(n, 5);
    m_arrProjTexLum.SetSize(n, 5);
    m_arrProjTexAlpha.SetSize(n, 5);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    StTightUnpack unpack;
    for (int k = 0; k < n; ++k)
    {
        const CTexture* frame = frames[static_cast<size_t>(k)];
        MakeColorAndLuminance(frame, m_arrProjTexColor[k], m_arrProjTexLum[k]);
        // Comes after the other two names are filled, since it binds a texture of its own.
        m_arrProjTexAlpha[k] = MakeAlphaPass(frame);
    }
}

// The colour array's size stands for all three, which BuildLocalTextures sizes together. A second
// call finds it empty and does nothing.
void CLvTextureNames::DestroyLocalTextures()
{
    const int n = m_arrProjTexColor.GetSize();
    if (n == 0)
        return;
    DeleteNames(m_arrProjTexColor, n);
    DeleteNames(m_arrProjTexLum, n);
    DeleteNames(m_arrProjTexAlpha, n);
    m_arrProjTexColor.RemoveAll();
    m_arrProjTexLum.RemoveAll();
    m_arrProjTexAlpha.RemoveAll();
}
