// Build tool: writes an opaque PNG's pixels as rows of 32-bit words 0xFFRRGGBB in the machine's
// byte order, which is QImage::Format_RGB32, with no header. The program embeds such a file for a
// picture it shows before anything else (the main window's background), so that picture is drawn
// straight from the program's read-only data instead of being decoded at every start.
//   png_to_raw INPUT.png OUTPUT.raw WIDTH HEIGHT
// Fails (exit 1, nothing written) when the PNG does not read, has transparency or another size.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: png_to_raw INPUT.png OUTPUT.raw WIDTH HEIGHT\n");
    return 2;
  }
  const unsigned long width = std::strtoul(argv[3], nullptr, 10);
  const unsigned long height = std::strtoul(argv[4], nullptr, 10);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, argv[1])) {
    std::fprintf(stderr, "png_to_raw: %s: %s\n", argv[1], png.message);
    return 1;
  }
  if ((png.format & PNG_FORMAT_FLAG_ALPHA) != 0 || png.width != width || png.height != height) {
    std::fprintf(stderr, "png_to_raw: %s: expected an opaque %lux%lu picture, found %ux%u%s\n", argv[1], width, height,
                 png.width, png.height, (png.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? " with alpha" : "");
    png_image_free(&png);
    return 1;
  }
  // BGRA bytes are the words 0xAARRGGBB on a little-endian machine, ARGB bytes on a big-endian one;
  // libpng fills the alpha byte of an opaque picture with 0xFF.
  const unsigned probe = 1;
  const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  png.format = little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_to_raw: %s: %s\n", argv[1], png.message);
    return 1;
  }
  const std::string temporary = std::string(argv[2]) + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) {
    std::perror(temporary.c_str());
    return 1;
  }
  const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::perror(argv[2]);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
