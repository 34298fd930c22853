/*
 * Builds zip archives for the tests and reads files and folder trees back for comparison. Ordinary
 * archives go through libzip. The one with a false size starts as a libzip archive, from which the
 * compressed data, method and checksum are lifted and written again, byte by byte, under new
 * headers. The small Put and Get helpers handle the little-endian fields of that rewriting.
 */
#include "support_ZipFixtures.h"

#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// Low byte first, as zip stores its numbers; Put32 of 0x04034b50 gives the bytes 50 4b 03 04.
void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
void Put64(std::string& out, std::uint64_t v)
{
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t Get16(const std::string& s, std::size_t at)
{
    // The casts matter where char is signed: a byte of 0x9c would otherwise widen to 0xffffff9c
    // and spoil the upper bits. The caller must make sure that both bytes exist.
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t Get32(const std::string& s, std::size_t at)
{
    return Get16(s, at) | (Get16(s, at + 2) << 16);
}

} // namespace

// A file that is missing and one that is empty both give an empty string.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::set<std::string> PathsBelow(const std::string& folder, const std::string& except)
{
    namespace fs = std::filesystem;
    std::set<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    {
        paths.insert(it->path().string());
        // The excepted folder itself is listed, but not entered. Paths are compared as spelled:
        // "/t/out/" does not match "/t/out", so pass it without a closing slash and with the same
        // beginning as folder.
        if (it->path() == fs::path(except))
            it.disable_recursion_pending();
    }
    return paths;
}

bool MakeZip(const std::string& path, const std::vector<SZipEntry>& entries)
{
    int err = 0;
    // An archive already at this path is replaced, which lets the update fixture use one scratch
    // path several times.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr)
        return false;
    for (const SZipEntry& e : entries)
    {
        zip_int64_t index = -1;
        // A name ending in a slash makes a folder entry, and its strData is ignored.
        if (!e.strName.empty() && e.strName.back() == '/')
        {
            index = zip_dir_add(z, e.strName.c_str(), ZIP_FL_ENC_UTF_8);
        }
        else
        {
            // libzip does not copy the buffer and reads it only in zip_close, so the entries must
            // stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(z, e.strData.data(), e.strData.size(), 0);
            index = source != nullptr
                        ? zip_file_add(z, e.strName.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                        : -1;
            // Once added, the source belongs to the archive; it is freed here only when adding it
            // failed.
            if (index < 0 && source != nullptr)
                zip_source_free(source);
        }
        if (index < 0)
        {
            zip_discard(z);
            return false;
        }
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes: 0100755 is
        // 0x81ed and is stored as 0x81ed0000.
        if (e.nMode != 0)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(e.nMode) << 16);
    }
    return zip_close(z) == 0;
}

bool MakeZipDeclaring(const std::string& path, const std::string& name, std::uint64_t declared)
{
    // Let libzip deflate something small, then write its data again under a directory entry
    // that declares `declared` bytes.
    const std::string plain(65536, '\0');
    if (!MakeZip(path, {{name, plain, 0}}))
        return false;
    const std::string zip = ReadWholeFile(path);
    // The fixed part of a local header is 30 bytes, so the reads below stay inside the string.
    if (zip.size() < 30 || Get32(zip, 0) != 0x04034b50)
        return false;
    const std::uint32_t method = Get16(zip, 8);
    const std::uint32_t crc = Get32(zip, 14);
    const std::uint32_t compSize = Get32(zip, 18);
    // The data follows the name and the extra field, whose lengths stand at 26 and 28.
    const std::size_t dataAt = 30 + Get16(zip, 26) + Get16(zip, 28);
    if (dataAt + compSize > zip.size())
        return false;
    const std::string data = zip.substr(dataAt, compSize);

    // The zip64 field holds two 8-byte sizes, the uncompressed one first, and is 20 bytes with its
    // own header. Only the first is false: with 1 TiB declared, the data still inflates to 65536
    // bytes.
    std::string extra;
    Put16(extra, 0x0001);
    Put16(extra, 16);
    Put64(extra, declared);
    Put64(extra, compSize);

    // From "version needed" to the extra field's length, local and central headers agree; both
    // send the sizes to the zip64 field.
    auto common = [&](std::string& out) {
        Put16(out, 45);
        Put16(out, 0);
        Put16(out, method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, crc);
        // All ones in both 32-bit sizes tells a reader to take them from the zip64 field.
        Put32(out, 0xffffffff);
        Put32(out, 0xffffffff);
        Put16(out, static_cast<std::uint32_t>(name.size()));
        Put16(out, static_cast<std::uint32_t>(extra.size()));
    };
    std::string out;
    Put32(out, 0x04034b50);
    common(out);
    out += name + extra + data;
    // For a five-letter name the data starts at 30 + 5 + 20 = 55, so the directory begins at 55
    // plus compSize. The end record needs this offset, and it has to be taken before the directory
    // is written.
    const std::size_t cdAt = out.size();
    Put32(out, 0x02014b50);
    Put16(out, 0x031e);
    common(out);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0100644u << 16);
    // The entry's local header is at offset 0, as it is the first thing in the file.
    Put32(out, 0);
    out += name + extra;
    const std::size_t cdSize = out.size() - cdAt;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<std::uint32_t>(cdSize));
    Put32(out, static_cast<std::uint32_t>(cdAt));
    Put16(out, 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
    return true;
}
