// Image files in memory: the DDS reader and writer on their own, textures saved and loaded
// again in every format, and files cut short or lying about their contents.
#include "platform/images/image_file.h"

#include <stb/stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gpu/gpu_pixels.h"
#include "support/gpu_fixture.h"
#include "support/rle_bmp.h"

using namespace platform;

namespace {

ImageData PatternImage(GpuFormat format, uint32_t width, uint32_t height, uint32_t levels,
                       GpuTextureKind kind = GpuTextureKind::Texture2D) {
  ImageData image;
  image.info = ImageInfo{width, height, levels, format, kind, ImageFileFormat::Unknown};
  const uint32_t faces = kind == GpuTextureKind::Cube ? kCubeFaceCount : 1;
  uint8_t value = 1;
  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t level = 0; level < levels; ++level) {
      std::vector<uint8_t> surface(FormatLevelBytes(format, MipSide(width, level), MipSide(height, level)));
      for (uint8_t& b : surface) b = value += 7;
      image.surfaces.push_back(std::move(surface));
    }
  }
  return image;
}

void AppendTo(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

void Put32(std::vector<uint8_t>& file, size_t offset, uint32_t value) { std::memcpy(&file[offset], &value, 4); }

// The texel at (x, y from the top) of a decoded four-byte image, as 0xRRGGBB.
uint32_t RgbAt(const ImageData& image, uint32_t x, uint32_t y) {
  const uint8_t* texel = &image.surfaces[0][4 * (y * image.info.width + x)];
  return static_cast<uint32_t>(texel[2]) << 16 | static_cast<uint32_t>(texel[1]) << 8 | texel[0];
}

}  // namespace

TEST(DdsFile, WritesAndReadsEveryLayout) {
  const ImageData images[] = {
      PatternImage(GpuFormat::A8R8G8B8, 4, 4, 3),  PatternImage(GpuFormat::R5G6B5, 5, 3, 1),
      PatternImage(GpuFormat::X8R8G8B8, 8, 2, 4),  PatternImage(GpuFormat::R8G8B8, 3, 3, 2),
      PatternImage(GpuFormat::A4R4G4B4, 2, 2, 2),  PatternImage(GpuFormat::X1R5G5B5, 2, 2, 1),
      PatternImage(GpuFormat::A8, 4, 4, 1),        PatternImage(GpuFormat::V8U8, 4, 4, 1),
      PatternImage(GpuFormat::Dxt1, 8, 8, 4),      PatternImage(GpuFormat::Dxt3, 4, 4, 3),
      PatternImage(GpuFormat::Dxt5, 12, 4, 2),     PatternImage(GpuFormat::A8R8G8B8, 4, 4, 3, GpuTextureKind::Cube),
  };
  for (const ImageData& image : images) {
    const std::vector<uint8_t> file = WriteDds(image);
    ASSERT_FALSE(file.empty()) << int(image.info.format);
    ImageData back;
    ASSERT_TRUE(ReadDds(file.data(), file.size(), &back)) << int(image.info.format);
    EXPECT_EQ(back.info.format, image.info.format);
    EXPECT_EQ(back.info.kind, image.info.kind);
    EXPECT_EQ(back.info.width, image.info.width);
    EXPECT_EQ(back.info.height, image.info.height);
    EXPECT_EQ(back.info.levels, image.info.levels);
    EXPECT_EQ(back.surfaces, image.surfaces) << int(image.info.format);
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(file.data(), file.size(), &info));
    EXPECT_EQ(info.file_format, ImageFileFormat::Dds);
    EXPECT_EQ(info.levels, image.info.levels);
  }
  ImageData broken = PatternImage(GpuFormat::A8R8G8B8, 4, 4, 2);
  broken.surfaces.pop_back();
  EXPECT_TRUE(WriteDds(broken).empty());
}

TEST(DdsFile, TruncatedFilesFailAtEveryLength) {
  const std::vector<uint8_t> file = WriteDds(PatternImage(GpuFormat::Dxt5, 8, 8, 4, GpuTextureKind::Cube));
  ASSERT_FALSE(file.empty());
  for (size_t length = 0; length < file.size(); ++length) {
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    ImageData image;
    ImageInfo info;
    EXPECT_FALSE(ReadDds(cut.data(), cut.size(), &image)) << length;
    EXPECT_FALSE(ReadImageInfo(cut.data(), cut.size(), &info)) << length;
  }
}

TEST(DdsFile, HeadersThatLieFail) {
  const std::vector<uint8_t> good = WriteDds(PatternImage(GpuFormat::A8R8G8B8, 4, 4, 3));
  struct Lie {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  const Lie lies[] = {
      {"magic", 0, 0x20534443},        {"header size", 4, 100},        {"height zero", 12, 0},
      {"width zero", 16, 0},           {"huge width", 16, 1u << 20},   {"more mips than sides", 28, 9},
      {"pixel format size", 76, 24},   {"unknown four cc", 80, 0x4},   {"bit count", 88, 17},
      {"red mask", 92, 0xff},          {"volume", 112, 0x200000},      {"cube of five faces", 112, 0x200 | 0x7c00},
      {"mips beyond the data", 16, 8},
  };
  for (const Lie& lie : lies) {
    std::vector<uint8_t> file = good;
    Put32(file, lie.offset, lie.value);
    ImageData image;
    EXPECT_FALSE(ReadDds(file.data(), file.size(), &image)) << lie.what;
  }
  std::vector<uint8_t> extended = good;  // bytes after the data are allowed
  extended.resize(good.size() + 16);
  ImageData image;
  EXPECT_TRUE(ReadDds(extended.data(), extended.size(), &image));
}

TEST(ImageFile, ReadsPngAndJpegHeldInMemory) {
  const uint8_t rgba[4 * 4 * 4] = {};
  std::vector<uint8_t> pixels(std::begin(rgba), std::end(rgba));
  for (size_t i = 0; i < 16; ++i) {
    pixels[4 * i + 0] = 0x10, pixels[4 * i + 1] = 0x80, pixels[4 * i + 2] = 0xf0, pixels[4 * i + 3] = i < 8 ? 0x40 : 0xff;
  }
  std::vector<uint8_t> png, jpeg;
  ASSERT_TRUE(stbi_write_png_to_func(AppendTo, &png, 4, 4, 4, pixels.data(), 16));
  ASSERT_TRUE(stbi_write_jpg_to_func(AppendTo, &jpeg, 4, 4, 4, pixels.data(), 95));

  ImageInfo info;
  ASSERT_TRUE(ReadImageInfo(png.data(), png.size(), &info));
  EXPECT_EQ(info.file_format, ImageFileFormat::Png);
  EXPECT_EQ(info.format, GpuFormat::A8R8G8B8);
  EXPECT_EQ(info.width, 4u);
  ImageData image;
  ASSERT_TRUE(DecodeImage(png.data(), png.size(), &image));
  uint32_t texel;
  std::memcpy(&texel, &image.surfaces[0][0], 4);
  EXPECT_EQ(texel, 0x401080f0u);

  ASSERT_TRUE(ReadImageInfo(jpeg.data(), jpeg.size(), &info));
  EXPECT_EQ(info.file_format, ImageFileFormat::Jpeg);
  EXPECT_EQ(info.format, GpuFormat::X8R8G8B8);
  ASSERT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), &image));
  std::memcpy(&texel, &image.surfaces[0][0], 4);
  EXPECT_TRUE(ColourNear(texel, 0xff1080f0u, 8));
  // A Huffman table whose counts promise more than 256 codes is refused before decoding.
  std::vector<uint8_t> bad_table = jpeg;
  for (size_t at = 2; at + 21 < bad_table.size(); ++at) {
    if (bad_table[at] == 0xff && bad_table[at + 1] == 0xc4) {
      for (size_t i = 0; i < 16; ++i) bad_table[at + 5 + i] = 0x20;
      break;
    }
  }
  EXPECT_FALSE(ReadImageInfo(bad_table.data(), bad_table.size(), &info));
  EXPECT_FALSE(DecodeImage(bad_table.data(), bad_table.size(), &image));
  // The decoder takes fill bytes before the start marker: such a file is a JPEG, checked as one.
  for (std::vector<uint8_t>* file : {&jpeg, &bad_table}) file->insert(file->begin(), {0xff, 0xff});
  ASSERT_TRUE(ReadImageInfo(jpeg.data(), jpeg.size(), &info));
  EXPECT_EQ(info.file_format, ImageFileFormat::Jpeg);
  EXPECT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), &image));
  EXPECT_FALSE(ReadImageInfo(bad_table.data(), bad_table.size(), &info));
  EXPECT_FALSE(DecodeImage(bad_table.data(), bad_table.size(), &image));

  // A BMP header claiming no width at all.
  const uint8_t empty_bmp[] = {'B', 'M', 0x46, 0, 0, 0, 0, 0x80, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 0, 0, 0, 0,
                               0x51, 0, 0, 0, 1, 0, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0xff, 0, 0, 0, 0xff};
  EXPECT_FALSE(DecodeImage(empty_bmp, sizeof(empty_bmp), &image));
  EXPECT_FALSE(ReadImageInfo(empty_bmp, sizeof(empty_bmp), &info));
  // A 26-byte TGA claiming 8984 x 16384 plain texels is refused before anything is decoded.
  const uint8_t huge_tga[26] = {0, 0, 2, 0, 0, 0, 2, 0x24, 0, 0, 0, 0, 0x18, 0x23, 0, 0x40, 0x18, 0xf5, 0x4a, 1, 0, 0xd0, 0x60};
  EXPECT_FALSE(DecodeImage(huge_tga, sizeof(huge_tga), &image));
  EXPECT_FALSE(ReadImageInfo(huge_tga, sizeof(huge_tga), &info));
  const uint8_t noise[40] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(DecodeImage(noise, sizeof(noise), &image));
  EXPECT_FALSE(ReadImageInfo(noise, sizeof(noise), &info));
  EXPECT_FALSE(DecodeImage(png.data(), png.size() / 2, &image));

  // Headers claiming more texels than the compressed data can hold.
  std::vector<uint8_t> wide_png = png;  // IHDR 4 x 4 -> 16384 x 16384
  wide_png[18] = 0x40, wide_png[19] = 0, wide_png[22] = 0x40, wide_png[23] = 0;
  EXPECT_FALSE(ReadImageInfo(wide_png.data(), wide_png.size(), &info));
  std::vector<uint8_t> long_chunk = png;  // the IHDR chunk says it runs past the end
  long_chunk[8] = 0x7f;
  EXPECT_FALSE(DecodeImage(long_chunk.data(), long_chunk.size(), &image));
  // A last chunk header without room for its data, claiming 1 GiB: the decoder would make its
  // buffer that large before reading.
  std::vector<uint8_t> cut_chunk(png.begin(), png.end() - 12);  // without its IEND chunk
  for (const char byte : {'\x40', '\0', '\0', '\0', 'I', 'D', 'A', 'T'}) cut_chunk.push_back(static_cast<uint8_t>(byte));
  EXPECT_FALSE(DecodeImage(cut_chunk.data(), cut_chunk.size(), &image));
  EXPECT_FALSE(ReadImageInfo(cut_chunk.data(), cut_chunk.size(), &info));
}

// A JPEG segment: marker, big-endian length, body.
std::vector<uint8_t> Segment(uint8_t marker, std::vector<uint8_t> body) {
  const size_t length = body.size() + 2;
  body.insert(body.begin(), {0xff, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  return body;
}

// An 8 x 8 grey baseline JPEG's headers (quantisation, frame, two one-code tables), without
// the start-of-image marker.
std::vector<uint8_t> GreyJpegHeaders(uint8_t side_high, uint8_t side_low) {
  std::vector<uint8_t> file;
  auto add = [&file](const std::vector<uint8_t>& bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); };
  std::vector<uint8_t> quant(65, 1);
  quant[0] = 0;
  add(Segment(0xdb, quant));
  add(Segment(0xc0, {8, side_high, side_low, side_high, side_low, 1, 1, 0x11, 0}));
  std::vector<uint8_t> table(19, 0);
  table[1] = 2;
  add(Segment(0xc4, table));
  table[0] = 0x10;
  add(Segment(0xc4, table));
  return file;
}

TEST(ImageFile, JpegTablesAndScansAreCheckedWhereverTheDecoderMayMeetThem) {
  const std::vector<uint8_t> scan = Segment(0xda, {1, 1, 0, 0, 0x3f, 0});
  std::vector<uint8_t> counts(17, 0xff);  // a table whose counts add up to 2040 codes
  counts[0] = 0x13;
  for (size_t i = 1; i <= 8; ++i) counts[i] = 0;
  counts.resize(17 + 2040);
  const std::vector<uint8_t> bad_table = Segment(0xc4, counts);

  // After a scan, the decoder reads fill bytes and a zero as data and goes on to the table
  // behind them, which a walk by segment lengths takes to be inside a segment.
  std::vector<uint8_t> hidden = {0xff, 0xd8};
  for (const auto& part : {GreyJpegHeaders(0, 8), scan}) hidden.insert(hidden.end(), part.begin(), part.end());
  std::vector<uint8_t> cover = {0xff, 0xff, 0x00, 0, 0, 0, 0, 0, 0};
  const size_t cover_length = cover.size() - 3 + bad_table.size();
  cover[3] = static_cast<uint8_t>(cover_length >> 8), cover[4] = static_cast<uint8_t>(cover_length);
  hidden.insert(hidden.end(), cover.begin(), cover.end());
  hidden.insert(hidden.end(), bad_table.begin(), bad_table.end());
  hidden.insert(hidden.end(), {0xff, 0xd9});
  ImageInfo info;
  ImageData image;
  EXPECT_FALSE(ReadImageInfo(hidden.data(), hidden.size(), &info));
  EXPECT_FALSE(DecodeImage(hidden.data(), hidden.size(), &image));

  // Every scan has the whole image decoded again: a 4096 x 4096 image with thousands of empty
  // scans in 60 KB is refused; one with a progressive coder's few is read.
  auto with_scans = [&scan](int count) {
    std::vector<uint8_t> file = {0xff, 0xd8};
    const std::vector<uint8_t> headers = GreyJpegHeaders(0x10, 0);
    const std::vector<uint8_t> comment = Segment(0xfe, std::vector<uint8_t>(33000, 0));
    for (const auto& part : {comment, headers}) file.insert(file.end(), part.begin(), part.end());
    for (int i = 0; i < count; ++i) file.insert(file.end(), scan.begin(), scan.end());
    file.insert(file.end(), {0xff, 0xd9});
    return file;
  };
  const std::vector<uint8_t> many = with_scans(3000), few = with_scans(10);
  EXPECT_FALSE(ReadImageInfo(many.data(), many.size(), &info));
  EXPECT_FALSE(DecodeImage(many.data(), many.size(), &image));
  ASSERT_TRUE(ReadImageInfo(few.data(), few.size(), &info));
  EXPECT_EQ(info.width, 4096u);
}

TEST(ImageFile, PlainBmpAndTgaFilesCutShortFail) {
  const uint8_t pixels[8 * 8 * 4] = {};
  std::vector<uint8_t> bmp, tga;
  ASSERT_TRUE(stbi_write_bmp_to_func(AppendTo, &bmp, 8, 8, 3, pixels));
  stbi_write_tga_with_rle = 0;
  ASSERT_TRUE(stbi_write_tga_to_func(AppendTo, &tga, 8, 8, 4, pixels));
  stbi_write_tga_with_rle = 1;
  for (const std::vector<uint8_t>* file : {&bmp, &tga}) {
    ImageData image;
    EXPECT_TRUE(DecodeImage(file->data(), file->size(), &image));
    EXPECT_FALSE(DecodeImage(file->data(), file->size() - 4, &image));
  }
}

// Run-length coded BMPs, as image tools write with their RLE option: runs, literal runs padded
// to a word, a move, the ends of a row and of the image; what the codes pass over is palette
// entry 0. Files whose codes run past their end, or that claim far more texels than their codes
// could fill, fail.
TEST(ImageFile, RunLengthCodedBmpFilesAreRead) {
  const std::vector<uint32_t> palette = {0x000000, 0xff0000, 0x00ff00, 0x0000ff};
  // Rows from the bottom: 6 texels of red, the end of the row, then three literal (blue, green,
  // red) and a move of one to the right and one up, green twice, the end of the image.
  const std::vector<uint8_t> codes8 = {6, 1, 0, 0, 0, 3, 3, 2, 1, 0, 0, 2, 1, 1, 2, 2, 0, 1};
  const std::vector<uint8_t> codes4 = {6, 0x11, 0, 0, 0, 3, 0x32, 0x10, 0, 2, 1, 1, 2, 0x22, 0, 1};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {{"8 bits", RleBmp(8, 6, 3, palette, codes8)}, {"4 bits", RleBmp(4, 6, 3, palette, codes4)}};
  for (const Case& c : cases) {
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(c.file.data(), c.file.size(), &info)) << c.what;
    EXPECT_EQ(info.width, 6u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.file_format, ImageFileFormat::Bmp);
    ImageData image;
    ASSERT_TRUE(DecodeImage(c.file.data(), c.file.size(), &image)) << c.what;
    EXPECT_EQ(image.info.format, GpuFormat::X8R8G8B8);
    EXPECT_EQ(RgbAt(image, 0, 2), 0xff0000u) << c.what;  // the bottom row
    EXPECT_EQ(RgbAt(image, 5, 2), 0xff0000u) << c.what;
    EXPECT_EQ(RgbAt(image, 0, 1), 0x0000ffu) << c.what;
    EXPECT_EQ(RgbAt(image, 1, 1), 0x00ff00u) << c.what;
    EXPECT_EQ(RgbAt(image, 2, 1), 0xff0000u) << c.what;
    EXPECT_EQ(RgbAt(image, 3, 1), 0x000000u) << c.what;  // passed over by the move
    EXPECT_EQ(RgbAt(image, 4, 0), 0x00ff00u) << c.what;
    EXPECT_EQ(RgbAt(image, 5, 0), 0x00ff00u) << c.what;
    EXPECT_EQ(RgbAt(image, 0, 0), 0x000000u) << c.what;
    EXPECT_EQ(image.surfaces[0][3], 255) << c.what;
    EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size() - 6, &image)) << c.what << ": cut inside its codes";
  }
  const std::vector<uint8_t> huge = RleBmp(8, 16384, 16384, palette, {0, 1});
  const std::vector<uint8_t> top_down = RleBmp(8, 6, -3, palette, codes8);
  ImageData image;
  EXPECT_FALSE(DecodeImage(huge.data(), huge.size(), &image)) << "a whole image claimed by one code";
  EXPECT_FALSE(DecodeImage(top_down.data(), top_down.size(), &image)) << "coded rows run from the bottom";
}

// A wide image whose rows end early holds more texels than two bytes of codes make runs of,
// and is read whole; each file refused says why: cut, top-down, or claiming more texels than
// its codes hold.
TEST(ImageFile, RunLengthCodedBmpsOfShortRowsAreReadAndEachRefusalIsNamed) {
  const std::vector<uint8_t> wide = WideRleBmpOfShortRows();
  ASSERT_EQ(wide.size(), 96u);
  ImageData image;
  ASSERT_TRUE(DecodeImage(wide.data(), wide.size(), &image));
  EXPECT_EQ(image.info.width, 1100u);
  EXPECT_EQ(image.info.height, 8u);
  EXPECT_EQ(RgbAt(image, 3, 7), 0xff0000u);  // the bottom row's run
  EXPECT_EQ(RgbAt(image, 4, 7), 0x000000u);  // the rest of the row, passed over
  EXPECT_EQ(RgbAt(image, 1, 0), 0xff0000u);  // the top row's run of two
  EXPECT_EQ(RgbAt(image, 2, 0), 0x000000u);
  EXPECT_EQ(RgbAt(image, 1099, 0), 0x000000u);
  EXPECT_EQ(DescribeRleBmpFault(wide.data(), wide.size()), nullptr);

  const std::vector<uint32_t> palette = {0x000000, 0xff0000};
  // Runs of 255 past the row's end cost no more work than the row holds.
  const std::vector<uint8_t> overlong = RleBmp(8, 2, 1, palette, {255, 1, 255, 1, 0, 1});
  ASSERT_TRUE(DecodeImage(overlong.data(), overlong.size(), &image));
  EXPECT_EQ(RgbAt(image, 1, 0), 0xff0000u);
  std::vector<uint8_t> cut_before_codes = wide;
  cut_before_codes.resize(58);  // inside the palette
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* why;
  } refused[] = {
      {"top-down", RleBmp(8, 1100, -8, palette, {4, 1, 0, 1}), "stored top-down"},
      {"cut inside its codes", std::vector<uint8_t>(wide.begin(), wide.end() - 3), "whose codes are cut short"},
      {"cut before its codes", cut_before_codes, "cut short before its codes"},
      {"a whole image claimed by one code", RleBmp(8, 16384, 16384, palette, {0, 1}),
       "claiming more texels than its codes hold"},
      {"of a depth not read", RleBmp(4, 4, 4, palette, {0, 1}), nullptr},
  };
  for (const auto& c : refused) {
    std::vector<uint8_t> file = c.file;
    if (!c.why) file[28] = 8, file[30] = 2;  // 8 bits with the 4-bit coding
    EXPECT_FALSE(DecodeImage(file.data(), file.size(), &image)) << c.what;
    const char* why = DescribeRleBmpFault(file.data(), file.size());
    ASSERT_NE(why, nullptr) << c.what;
    EXPECT_NE(std::string(why).find(c.why ? c.why : "size or texel depth"), std::string::npos) << c.what << ": " << why;
  }
}

using ImageTextureTest = GpuFixture;

TEST_F(ImageTextureTest, TexturesSurviveSavingAndLoadingInEachFormat) {
  auto texture = device_->CreateTexture(8, 4, 1, GpuFormat::A8R8G8B8, GpuPool::Managed, false);
  ASSERT_NE(texture, nullptr);
  LockedRect locked;
  ASSERT_EQ(texture->Lock(0, nullptr, &locked), GpuResult::Ok);
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t c = 0x10000000u * (i % 16) + 0x00010203u * i + 0x0f;
    std::memcpy(locked.bits + (i / 8) * locked.pitch + (i % 8) * 4, &c, 4);
  }
  texture->Unlock(0);
  std::vector<uint8_t> original;
  texture->ReadLevel(0, CubeFace::PositiveX, &original);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "gpu_image_file_test";
  std::filesystem::create_directories(folder);
  struct Case {
    ImageFileFormat format;
    const char* name;
  };
  for (const Case& c : {Case{ImageFileFormat::Bmp, "t.bmp"}, Case{ImageFileFormat::Tga, "t.tga"},
                        Case{ImageFileFormat::Dds, "t.dds"}}) {
    const std::string path = (folder / c.name).string();
    ASSERT_TRUE(SaveTextureToFile(*texture, path.c_str(), c.format)) << c.name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, EncodeTexture(*texture, c.format)) << c.name;
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(file.data(), file.size(), &info)) << c.name;
    EXPECT_EQ(info.file_format, c.format);
    GpuResult result = GpuResult::Fail;
    auto loaded = CreateTextureFromFileInMemory(*device_, file.data(), file.size(), GpuPool::Managed, &result);
    ASSERT_NE(loaded, nullptr) << c.name;
    EXPECT_EQ(result, GpuResult::Ok);
    EXPECT_EQ(loaded->Format(), GpuFormat::A8R8G8B8) << c.name;
    EXPECT_EQ(loaded->Levels(), 4u) << c.name;  // a full chain made from the one level
    std::vector<uint8_t> texels;
    loaded->ReadLevel(0, CubeFace::PositiveX, &texels);
    EXPECT_EQ(texels, original) << c.name;
  }
  std::filesystem::remove_all(folder);
  EXPECT_FALSE(SaveTextureToFile(*texture, nullptr, ImageFileFormat::Bmp));
  EXPECT_TRUE(EncodeTexture(*texture, ImageFileFormat::Png).empty());
}

TEST_F(ImageTextureTest, RenderTargetsSaveWhatWasRendered) {
  auto target = device_->CreateTexture(8, 8, 1, GpuFormat::X8R8G8B8, GpuPool::Default, true);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(device_->SetRenderTarget(target.get(), nullptr), GpuResult::Ok);
  device_->Clear(GpuClear::Target, 0xff204060u, 1.0f, 0);
  const std::vector<uint8_t> bmp = EncodeTexture(*target, ImageFileFormat::Bmp);
  ImageData image;
  ASSERT_TRUE(DecodeImage(bmp.data(), bmp.size(), &image));
  EXPECT_EQ(image.info.format, GpuFormat::X8R8G8B8);
  uint32_t texel;
  std::memcpy(&texel, &image.surfaces[0][0], 4);
  EXPECT_EQ(texel, 0xff204060u);
}

TEST_F(ImageTextureTest, CompressedTexturesDrawWithAndWithoutDriverSupport) {
  // One DXT1 block of solid red per level.
  ImageData image = PatternImage(GpuFormat::Dxt1, 4, 4, 1);
  const uint8_t red_block[8] = {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0};
  std::memcpy(image.surfaces[0].data(), red_block, 8);
  const std::vector<uint8_t> file = WriteDds(image);
  for (bool driver_decodes : {true, false}) {
    if (!driver_decodes) device_->DisableCompressedTextures();
    if (driver_decodes && !device_->HasCompressedTextures()) continue;
    auto texture = CreateTextureFromFileInMemory(*device_, file.data(), file.size(), GpuPool::Managed);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Format(), GpuFormat::Dxt1);
    EXPECT_EQ(texture->Levels(), 1u);  // compressed files keep their own chain
    device_->SetTexture(0, texture.get());
    device_->Clear(GpuClear::Target, 0xff000000u, 1.0f, 0);
    DrawScreenQuad(0.0f, 0.0f, 8.0f, 8.0f, 0xffffffffu);
    EXPECT_TRUE(ColourNear(ReadPixel(4, 4), 0xffff0000u)) << driver_decodes;
    // A compressed texture copies into A8R8G8B8 decoded.
    auto plain = device_->CreateTexture(4, 4, 1, GpuFormat::A8R8G8B8, GpuPool::Managed, false);
    ASSERT_EQ(device_->CopyTextureRects(plain.get(), texture.get(), nullptr, 0), GpuResult::Ok);
    std::vector<uint8_t> texels;
    plain->ReadLevel(0, CubeFace::PositiveX, &texels);
    uint32_t texel;
    std::memcpy(&texel, &texels[12], 4);
    EXPECT_EQ(texel, 0xffff0000u);
    device_->SetTexture(0, nullptr);
  }
}

TEST_F(ImageTextureTest, CubeMapsAndMipChainsLoadFromDds) {
  const ImageData cube = PatternImage(GpuFormat::X8R8G8B8, 4, 4, 1, GpuTextureKind::Cube);
  const std::vector<uint8_t> file = WriteDds(cube);
  auto texture = CreateTextureFromFileInMemory(*device_, file.data(), file.size(), GpuPool::Managed);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Kind(), GpuTextureKind::Cube);
  EXPECT_EQ(texture->Levels(), 3u);
  std::vector<uint8_t> face;
  texture->ReadLevel(0, CubeFace::NegativeZ, &face);
  EXPECT_EQ(face, cube.surfaces[5]);
  // The missing levels are box filtered: level 2 averages all sixteen texels of a face.
  texture->ReadLevel(2, CubeFace::NegativeZ, &face);
  ASSERT_EQ(face.size(), 4u);
  std::vector<uint32_t> argb(16);
  DecodeToArgb(GpuFormat::X8R8G8B8, cube.surfaces[5].data(), 16, 4, 4, argb.data());
  uint32_t sum = 0;
  for (uint32_t c : argb) sum += (c >> 16) & 255;
  EXPECT_NEAR(face[2], sum / 16.0, 2.0);

  GpuResult result = GpuResult::Ok;
  const uint8_t noise[8] = {'D', 'D', 'S', ' ', 1, 2, 3, 4};
  EXPECT_EQ(CreateTextureFromFileInMemory(*device_, noise, sizeof(noise), GpuPool::Managed, &result), nullptr);
  EXPECT_EQ(result, GpuResult::InvalidArg);
}
