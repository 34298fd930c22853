// Any bytes as a movie file give frames or a MediaError, never a crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "MovieReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::string strPath = "/tmp/lvmedia-fuzz-" + std::to_string(getpid()) + ".mov";
  if (std::FILE* pFile = std::fopen(strPath.c_str(), "wb")) {
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);
  }
  try {
    lvmedia::MovieReader reader(strPath, {1 << 20});
    lvmedia::RgbaImage frame;
    // The last frame, then the first: a seek each way.
    reader.ReadFrame(reader.FrameCount() - 1, frame);
    reader.ReadFrame(0, frame);
  } catch (const lvmedia::MediaError&) {
  }
  std::remove(strPath.c_str());
  return 0;
}
