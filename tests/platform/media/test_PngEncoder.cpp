// PNG stills are made by our own encoder, which may run on many threads at once; the files must
// stay the very bytes the image library made for the same pictures.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "ImageWriter.h"
#include "PngEncoder.h"
#include "support_media.h"

using namespace lvmedia;
using lvtest::MakePattern;

namespace {

// Alpha that ramps across the picture, so the RGBA files carry more than one alpha value.
RgbaImage WithAlphaRamp(RgbaImage image) {
  for (int y = 0; y < image.m_nHeight; ++y) {
    for (int x = 0; x < image.m_nWidth; ++x) {
      image.m_arrPixels[(static_cast<std::size_t>(y) * image.m_nWidth + x) * 4 + 3] =
          static_cast<std::uint8_t>((x * 255) / std::max(1, image.m_nWidth - 1));
    }
  }
  return image;
}

}  // namespace

TEST(PngEncoder, MakesTheImageLibrarysBytes) {
  struct Case {
    int nWidth;
    int nHeight;
    bool bNoise;
  };
  // Flat areas and noise take different row filters; 1280 x 720 spans many IDAT chunks.
  const Case CASES[] = {{1, 1, false}, {37, 5, true}, {320, 200, false}, {1280, 720, true}};
  for (const Case& c : CASES) {
    const RgbaImage image = WithAlphaRamp(MakePattern(c.nWidth, c.nHeight, 3, c.bNoise));
    const RgbaView views[] = {
        RgbaView::Of(image),
        RgbaView::BottomUp(image.m_arrPixels.data(), image.m_nWidth, image.m_nHeight),
    };
    for (const RgbaView& view : views) {
      for (bool bAlpha : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight << (bAlpha ? " RGBA" : " RGB")
                                        << (view.m_nStride < 0 ? " bottom-up" : ""));
        ImageWriteOptions options;
        options.m_bAlpha = bAlpha;
        EXPECT_EQ(EncodePng("x.png", view, bAlpha), EncodeWithMagick("x.png", OutputType::Png, view, options));
      }
    }
  }
}

// Encoders running side by side share nothing: every thread gets the bytes one thread gets.
TEST(PngEncoder, ThreadsSideBySideMakeTheSameFiles) {
  const RgbaImage image = MakePattern(640, 360, 1, true);
  const std::vector<std::uint8_t> arrAlone = ImageWriter::Encode("x.png", OutputType::Png, RgbaView::Of(image));
  std::vector<std::vector<std::uint8_t>> arrResults(8);
  std::vector<std::thread> arrThreads;
  for (std::size_t n = 0; n < arrResults.size(); ++n) {
    arrThreads.emplace_back([&, n] {
      arrResults[n] = ImageWriter::Encode("x.png", OutputType::Png, RgbaView::Of(image));
    });
  }
  for (std::thread& thread : arrThreads) thread.join();
  for (const std::vector<std::uint8_t>& arrBytes : arrResults) EXPECT_EQ(arrBytes, arrAlone);
}
