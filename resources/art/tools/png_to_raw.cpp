// Build tool: writes a PNG's pixels as rows of 32-bit words in the machine's byte order, with no
// header, ready to be drawn as a QImage. The program embeds such a file for each picture its first
// frame shows, so those are drawn straight from the program's read-only data instead of being
// decoded at every start.
//   png_to_raw INPUT.png OUTPUT.raw WIDTH HEIGHT rgb32|argb32p
// rgb32: an opaque picture as 0xFFRRGGBB (QImage::Format_RGB32). argb32p: a picture with
// transparency as 0xAARRGGBB with the colours premultiplied by the alpha, rounded as Qt rounds
// them (QImage::Format_ARGB32_Premultiplied), so the result equals the PNG decoded and converted
// at run time.
// Fails (exit 1, nothing written) when the PNG does not read or has another size or kind.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The colour channels of 0xAARRGGBB times alpha / 255, two channels at a time, as Qt computes it.
uint32_t premultiply(uint32_t x) {
  const uint32_t a = x >> 24;
  uint32_t t = (x & 0xff00ffu) * a;
  t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
  t &= 0xff00ffu;
  uint32_t g = ((x >> 8) & 0xffu) * a;
  g = (g + ((g >> 8) & 0xffu) + 0x80u);
  g &= 0xff00u;
  return g | t | (a << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || (std::strcmp(argv[5], "rgb32") != 0 && std::strcmp(argv[5], "argb32p") != 0)) {
    std::fprintf(stderr, "usage: png_to_raw INPUT.png OUTPUT.raw WIDTH HEIGHT rgb32|argb32p\n");
    return 2;
  }
  const unsigned long width = std::strtoul(argv[3], nullptr, 10);
  const unsigned long height = std::strtoul(argv[4], nullptr, 10);
  const bool wantAlpha = std::strcmp(argv[5], "argb32p") == 0;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, argv[1])) {
    std::fprintf(stderr, "png_to_raw: %s: %s\n", argv[1], png.message);
    return 1;
  }
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (alpha != wantAlpha || png.width != width || png.height != height) {
    std::fprintf(stderr, "png_to_raw: %s: expected %s %lux%lu picture, found %ux%u%s\n", argv[1],
                 wantAlpha ? "a transparent" : "an opaque", width, height, png.width, png.height,
                 alpha ? " with alpha" : " without alpha");
    png_image_free(&png);
    return 1;
  }
  // BGRA bytes are the words 0xAARRGGBB on a little-endian machine, ARGB bytes on a big-endian one;
  // libpng fills the alpha byte of an opaque picture with 0xFF.
  const unsigned probe = 1;
  const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  png.format = little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(png) / 4);
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_to_raw: %s: %s\n", argv[1], png.message);
    return 1;
  }
  if (wantAlpha)
    for (uint32_t& p : pixels) p = premultiply(p);
  const std::string temporary = std::string(argv[2]) + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) {
    std::perror(temporary.c_str());
    return 1;
  }
  const bool written = std::fwrite(pixels.data(), 4, pixels.size(), out) == pixels.size();
  if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::perror(argv[2]);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
