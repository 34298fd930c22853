/*
 * Computes SHA-256 digests through OpenSSL's EVP calls, for a block of memory or for what a
 * descriptor still holds. Both entry points zero the digest, start a context, feed it bytes and
 * finish it once. The context frees itself on each early return.
 */
#include "ContentDigest.h"

#include <cerrno>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace
{
struct SMdCtxFree
{
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, SMdCtxFree>;

MdCtx StartSha256()
{
    MdCtx ctx(EVP_MD_CTX_new());
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        ctx.reset();
    // Null when the context could not be made or started, so callers need one test.
    return ctx;
}

bool Finish(EVP_MD_CTX* ctx, ContentDigest& digest)
{
    unsigned int n = 0;
    return EVP_DigestFinal_ex(ctx, digest.data(), &n) == 1 && n == digest.size();
}
} // namespace

bool DigestOf(const void* data, std::size_t size, ContentDigest& digest)
{
    digest.fill(0);
    const MdCtx ctx = StartSha256();
    return ctx && EVP_DigestUpdate(ctx.get(), data, size) == 1 && Finish(ctx.get(), digest);
}

bool DigestOfFd(int fd, ContentDigest& digest)
{
    digest.fill(0);
    const MdCtx ctx = StartSha256();
    if (!ctx)
        return false;
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(1 << 16);
    for (;;)
    {
        // A short read is normal here: just the bytes received are hashed, and the loop ends at
        // zero.
        const ssize_t got = ::read(fd, buffer.get(), 1 << 16);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<std::size_t>(got)) != 1)
            return false;
    }
    return Finish(ctx.get(), digest);
}
