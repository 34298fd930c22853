#include "PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace lvmedia {

namespace {

// What the image library's PNG coder wrote for our stills: zlib level 4 at memory level 9 with
// every row filter tried, IDAT chunks of 32 KiB, and its usual gamma, chromaticities and white
// background.
constexpr int kZlibLevel = 4;
constexpr int kZlibMemLevel = 9;
constexpr std::size_t kIdatSize = 32768;
constexpr double kGamma = 0.45455;

struct PngSink {
  std::vector<std::uint8_t> m_arrBytes;
  std::string m_strError;
};

void Append(png_structp pPng, png_bytep pData, png_size_t nLength) {
  auto* pSink = static_cast<PngSink*>(png_get_io_ptr(pPng));
  pSink->m_arrBytes.insert(pSink->m_arrBytes.end(), pData, pData + nLength);
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp pPng, png_const_charp pszMessage) {
  auto* pSink = static_cast<PngSink*>(png_get_error_ptr(pPng));
  pSink->m_strError = pszMessage ? pszMessage : "unknown error";
  png_longjmp(pPng, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng leaves by longjmp: nothing with a destructor may live in the function that calls setjmp.
bool Encode(PngSink& sink, const RgbaView& view, bool bAlpha, png_bytep* ppRows, png_bytep pPacked) {
  png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  if (pPng == nullptr) {
    sink.m_strError = "out of memory";
    return false;
  }
  png_infop pInfo = png_create_info_struct(pPng);
  if (pInfo == nullptr || setjmp(png_jmpbuf(pPng))) {
    png_destroy_write_struct(&pPng, &pInfo);
    if (sink.m_strError.empty()) sink.m_strError = "out of memory";
    return false;
  }
  png_set_write_fn(pPng, &sink, Append, Flush);
  png_set_compression_buffer_size(pPng, kIdatSize);
  png_set_compression_level(pPng, kZlibLevel);
  png_set_compression_mem_level(pPng, kZlibMemLevel);
  png_set_filter(pPng, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(view.m_nWidth), static_cast<png_uint_32>(view.m_nHeight), 8,
               bAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_gAMA(pPng, pInfo, kGamma);
  png_set_cHRM_fixed(pPng, pInfo, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
  png_color_16 background{};
  background.red = background.green = background.blue = 255;
  png_set_bKGD(pPng, pInfo, &background);
  png_write_info(pPng, pInfo);
  const std::size_t nIn = static_cast<std::size_t>(view.m_nWidth) * 4;
  for (int y = 0; y < view.m_nHeight; ++y) {
    const std::uint8_t* pRow = view.m_pPixels + view.m_nStride * y;
    if (bAlpha) {
      ppRows[0] = const_cast<png_bytep>(pRow);
    } else {
      for (std::size_t x = 0, o = 0; x < nIn; x += 4, o += 3) std::memcpy(pPacked + o, pRow + x, 3);
      ppRows[0] = pPacked;
    }
    png_write_rows(pPng, ppRows, 1);
  }
  png_write_end(pPng, pInfo);
  png_destroy_write_struct(&pPng, &pInfo);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const std::string& strPath, const RgbaView& view, bool bAlpha) {
  PngSink sink;
  sink.m_arrBytes.reserve(static_cast<std::size_t>(view.m_nWidth) * view.m_nHeight);
  std::vector<std::uint8_t> arrPacked(static_cast<std::size_t>(view.m_nWidth) * 3);
  png_bytep pRow = nullptr;
  if (!Encode(sink, view, bAlpha, &pRow, arrPacked.data())) {
    throw MediaError(MediaErrorCause::WriteFailed, strPath, "cannot encode the PNG image: " + sink.m_strError);
  }
  return std::move(sink.m_arrBytes);
}

}  // namespace lvmedia
