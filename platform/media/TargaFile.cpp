/*
 * Builds a complete Targa image in memory, then writes it to a file that must not exist yet.
 * TargaBytes checks none of its arguments, so CreateTargaFile tests the sizes and the pointer
 * before calling it. Failures come back as a result code with a message, not as an exception.
 */
#include "TargaFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace lvmedia
{

namespace
{
// Low byte first: 640 (0x0280) goes out as 0x80, 0x02.
void PutWord(std::string& out, int value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
} // namespace

std::string TargaBytes(int width, int height, const std::uint8_t* rgb, const std::string& imageId)
{
    // The header stores the ID's length in a single byte, so anything past 255 is cut.
    const std::string id = imageId.substr(0, 255);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::string out;
    out.reserve(18 + id.size() + pixels * 3);
    out.push_back(static_cast<char>(id.size()));
    out.push_back(0); // no colour map
    out.push_back(2); // uncompressed true colour
    // With the three bytes before it, these five, four words and two closing bytes make 3 + 5 + 8
    // + 2 = 18.
    out.append(5, '\0');
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, width);
    PutWord(out, height);
    out.push_back(24);
    out.push_back(0); // origin at the bottom left, no alpha bits
    out += id;
    for (std::size_t i = 0; i < pixels; ++i)
    {
        const std::uint8_t* p = rgb + i * 3;
        out.push_back(static_cast<char>(p[2]));
        out.push_back(static_cast<char>(p[1]));
        out.push_back(static_cast<char>(p[0]));
    }
    return out;
}

TargaCreate CreateTargaFile(const std::string& path, int width, int height, const std::uint8_t* rgb,
                            const std::string& imageId, std::string& error)
{
    // Width and height each get 16 bits in the header, so a larger value would lose its high bits.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || rgb == nullptr)
    {
        error = "no picture to write";
        return TargaCreate::kFailed;
    }
    const std::string bytes = TargaBytes(width, height, rgb, imageId);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        // A name already taken is an outcome of its own, and error is left unchanged.
        if (errno == EEXIST)
            return TargaCreate::kExists;
        error = std::strerror(errno);
        return TargaCreate::kFailed;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = false;
            break;
        }
        // A write may take only part of the data; the next one continues from here.
        done += static_cast<std::size_t>(n);
    }
    // Read before close and unlink, which could overwrite errno. EIO stands in when errno is 0.
    if (!ok)
        error = std::strerror(errno != 0 ? errno : EIO);
    // The descriptor is closed even after a failed write, but a close error is reported only if no
    // earlier one was.
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok)
    {
        ::unlink(path.c_str());
        return TargaCreate::kFailed;
    }
    return TargaCreate::kWritten;
}

} // namespace lvmedia
