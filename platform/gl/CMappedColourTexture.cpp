#include "CMappedColourTexture.h"

#include <EGL/egl.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace
{

// The software rasterizer takes memory for a texture from a file descriptor when the file
// starts with this header and names it as the rasterizer's own: the first 16 bytes of the SHA-1
// of its driver name, "llvmpipe". The pixels start at the offset. A driver that does not know
// the header refuses the memory, and nothing is lost but the quicker reads.
struct SMemoryHeader
{
    std::size_t nSize;   // of the whole file
    std::size_t nOffset; // where the texture's memory starts
    std::uint8_t arrDriver[16];
};
constexpr std::uint8_t RASTERIZER_ID[16] = {0x6c, 0xb9, 0xee, 0x07, 0x4a, 0x0b, 0xad, 0x7b,
                                            0x01, 0x2e, 0x1b, 0xe9, 0x69, 0x7e, 0x53, 0x0f};
constexpr std::size_t kHeaderBytes = 4096;
// The rasterizer's rows of a colour texture start 64 bytes apart at least, and it may round
// the height up to whole tiles of 64 rows.
constexpr std::size_t kRowAlign = 64;
constexpr std::size_t kTileRows = 64;

struct SMemoryFunctions
{
    PFNGLCREATEMEMORYOBJECTSEXTPROC create = nullptr;
    PFNGLDELETEMEMORYOBJECTSEXTPROC destroy = nullptr;
    PFNGLIMPORTMEMORYFDEXTPROC import = nullptr;
    PFNGLTEXSTORAGEMEM2DEXTPROC storage = nullptr;
};

const SMemoryFunctions& MemoryFunctions()
{
    static const SMemoryFunctions functions = [] {
        SMemoryFunctions f;
        f.create =
            reinterpret_cast<PFNGLCREATEMEMORYOBJECTSEXTPROC>(eglGetProcAddress("glCreateMemoryObjectsEXT"));
        f.destroy =
            reinterpret_cast<PFNGLDELETEMEMORYOBJECTSEXTPROC>(eglGetProcAddress("glDeleteMemoryObjectsEXT"));
        f.import = reinterpret_cast<PFNGLIMPORTMEMORYFDEXTPROC>(eglGetProcAddress("glImportMemoryFdEXT"));
        f.storage = reinterpret_cast<PFNGLTEXSTORAGEMEM2DEXTPROC>(eglGetProcAddress("glTexStorageMem2DEXT"));
        return f;
    }();
    return functions;
}

bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

void DrainErrors()
{
    for (int n = 0; n < 64 && glGetError() != GL_NO_ERROR; ++n)
    {
    }
}

} // namespace

std::unique_ptr<CMappedColourTexture> CMappedColourTexture::Make(GLuint nTexture, int width, int height)
{
    const SMemoryFunctions& gl = MemoryFunctions();
    if (width < 1 || height < 1 || gl.create == nullptr || gl.destroy == nullptr || gl.import == nullptr ||
        gl.storage == nullptr || !HasExtension("GL_EXT_memory_object_fd"))
        return nullptr;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr || std::strncmp(renderer, "llvmpipe", 8) != 0)
        return nullptr;

    std::unique_ptr<CMappedColourTexture> made(new CMappedColourTexture);
    made->m_nRowBytes = (std::size_t(width) * 4 + kRowAlign - 1) / kRowAlign * kRowAlign;
    const std::size_t nRows = (std::size_t(height) + kTileRows - 1) / kTileRows * kTileRows;
    const std::size_t nDataBytes = made->m_nRowBytes * nRows;
    made->m_nMappingBytes = kHeaderBytes + nDataBytes;

    const int fd = memfd_create("lumivora-frame", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    SMemoryHeader header{made->m_nMappingBytes, kHeaderBytes, {}};
    std::memcpy(header.arrDriver, RASTERIZER_ID, sizeof(header.arrDriver));
    void* mapping = MAP_FAILED;
    if (ftruncate(fd, off_t(made->m_nMappingBytes)) == 0 &&
        pwrite(fd, &header, sizeof(header), 0) == ssize_t(sizeof(header)))
        mapping = mmap(nullptr, made->m_nMappingBytes, PROT_READ, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED)
    {
        close(fd);
        return nullptr;
    }
    made->m_pMapping = mapping;
    made->m_pPixels = static_cast<const std::uint8_t*>(mapping) + kHeaderBytes;

    DrainErrors();
    gl.create(1, &made->m_nMemory);
    // Once imported, the GL owns the descriptor and closes it; a refused one stays ours.
    gl.import(made->m_nMemory, GLuint64(made->m_nMappingBytes), GL_HANDLE_TYPE_OPAQUE_FD_EXT, fd);
    if (glGetError() != GL_NO_ERROR)
    {
        close(fd);
        return nullptr;
    }
    GLint oldBinding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldBinding);
    glBindTexture(GL_TEXTURE_2D, nTexture);
    gl.storage(GL_TEXTURE_2D, 1, GL_RGBA8, width, height, made->m_nMemory, 0);
    const bool bStored = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, GLuint(oldBinding));
    if (!bStored)
    {
        DrainErrors();
        return nullptr;
    }
    return made;
}

CMappedColourTexture::~CMappedColourTexture()
{
    if (m_nMemory != 0)
        MemoryFunctions().destroy(1, &m_nMemory);
    if (m_pMapping != nullptr)
        munmap(m_pMapping, m_nMappingBytes);
}
