// The JPEG decoder and the built-in pictures (resources/).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>

#include "platform/jpeg/jpegdecode.h"
#include "resources/embedded.h"
#include "resources/pictures.h"

namespace {

using kld::jpeg::decodeJpeg;
using kld::res::kld_title_jpg;
using kld::res::kld_title_jpg_size;

std::vector<unsigned char> titleBytes()
{
    return {kld_title_jpg, kld_title_jpg + kld_title_jpg_size};
}

// Encodes a small test picture with libjpeg. Each pixel's components are
// filled by fill(x, y, component).
template <typename Fill>
std::vector<unsigned char> encode(int width, int height, int components, J_COLOR_SPACE space,
                                  bool progressive, bool adobeCmyk, Fill fill)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    if (space == JCS_CMYK) {
        jpeg_set_colorspace(&cinfo, JCS_CMYK);
        cinfo.write_Adobe_marker = adobeCmyk ? TRUE : FALSE;
    }
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x * components + c)] =
                    static_cast<unsigned char>(fill(x, y, c));
        JSAMPROW rowPtr = row.data();
        jpeg_write_scanlines(&cinfo, &rowPtr, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> result(out, out + outSize);
    std::free(out);
    return result;
}

bool closeTo(int a, int b, int tolerance = 12)
{
    return a - b <= tolerance && b - a <= tolerance;
}

} // namespace

TEST(JpegDecode, EmbeddedTitleIsBaselineWithThreeComponents)
{
    // Walk the markers up to the frame header.
    const std::vector<unsigned char> d = titleBytes();
    ASSERT_GE(d.size(), 4u);
    ASSERT_EQ(d[0], 0xFF);
    ASSERT_EQ(d[1], 0xD8);
    std::size_t i = 2;
    int sof = -1;
    int components = 0, height = 0, width = 0;
    while (i + 4 <= d.size()) {
        ASSERT_EQ(d[i], 0xFF);
        const int marker = d[i + 1];
        const std::size_t length = std::size_t{d[i + 2]} << 8 | d[i + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC) {
            ASSERT_LE(i + 10, d.size());
            sof = marker;
            height = d[i + 5] << 8 | d[i + 6];
            width = d[i + 7] << 8 | d[i + 8];
            components = d[i + 9];
            break;
        }
        i += 2 + length;
    }
    EXPECT_EQ(sof, 0xC0); // baseline DCT
    EXPECT_EQ(components, 3);
    EXPECT_EQ(width, 165);
    EXPECT_EQ(height, 76);
}

TEST(JpegDecode, EmbeddedTitleDecodes)
{
    const QImage image = decodeJpeg(kld_title_jpg, kld_title_jpg_size);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 165);
    EXPECT_EQ(image.height(), 76);
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
}

TEST(JpegDecode, TitleTextStandsOutFromTheGround)
{
    const QImage image = decodeJpeg(kld_title_jpg, kld_title_jpg_size);
    ASSERT_EQ(image.size(), QSize(165, 76));
    // (17, 38) lies in the stem of the "K", (17, 15) on the dark ground above it.
    const QColor text = image.pixelColor(17, 38);
    const QColor ground = image.pixelColor(17, 15);
    EXPECT_GT(text.red(), 180);
    EXPECT_GT(text.green(), 150);
    EXPECT_LT(ground.red(), 120);
    EXPECT_LT(ground.green(), 80);
    EXPECT_GT(text.lightness() - ground.lightness(), 100);
}

TEST(JpegDecode, TitlePictureIsTheEmbeddedTitleAndIsCached)
{
    const QImage first = kld::res::titlePicture();
    const QImage second = kld::res::titlePicture();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(165, 76));
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first, decodeJpeg(kld_title_jpg, kld_title_jpg_size));
}

TEST(JpegDecode, EmptyInputGivesNullImage)
{
    EXPECT_TRUE(decodeJpeg(nullptr, 0).isNull());
    EXPECT_TRUE(decodeJpeg(nullptr, 100).isNull());
    EXPECT_TRUE(decodeJpeg(kld_title_jpg, 0).isNull());
    const unsigned char soiOnly[] = {0xFF, 0xD8};
    EXPECT_TRUE(decodeJpeg(soiOnly, sizeof soiOnly).isNull());
}

TEST(JpegDecode, TruncatedInputGivesNullImage)
{
    const std::vector<unsigned char> d = titleBytes();
    ASSERT_GT(d.size(), 600u);
    // Within the headers.
    EXPECT_TRUE(decodeJpeg(d.data(), 100).isNull());
    EXPECT_TRUE(decodeJpeg(d.data(), 1).isNull());
    // Within the picture data, and just the end marker missing.
    EXPECT_TRUE(decodeJpeg(d.data(), d.size() / 2).isNull());
    EXPECT_TRUE(decodeJpeg(d.data(), d.size() - 2).isNull());
    // Every length up to the whole; a copy in a buffer of its own size, so
    // that a read past its end would be caught by AddressSanitizer.
    for (std::size_t n = 1; n < d.size(); n += 97) {
        std::vector<unsigned char> cut(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(decodeJpeg(cut.data(), cut.size()).isNull()) << "length " << n;
    }
}

TEST(JpegDecode, RandomBytesGiveNullImage)
{
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 50; ++round) {
        std::vector<unsigned char> junk(static_cast<std::size_t>(64 + round * 41));
        for (auto& b : junk)
            b = static_cast<unsigned char>(byte(gen));
        EXPECT_TRUE(decodeJpeg(junk.data(), junk.size()).isNull()) << "round " << round;
        // The same behind a start-of-image marker, which gets past the first check.
        junk[0] = 0xFF;
        junk[1] = 0xD8;
        EXPECT_TRUE(decodeJpeg(junk.data(), junk.size()).isNull()) << "round " << round;
    }
}

TEST(JpegDecode, DamagedHeadersAreSurvived)
{
    const std::vector<unsigned char> good = titleBytes();
    // Overwrite single header bytes (the first 200) with values that tend to
    // break lengths and table indices.
    for (std::size_t i = 2; i < 200 && i < good.size(); ++i) {
        for (unsigned char v : {0x00, 0x01, 0x7F, 0xFF}) {
            std::vector<unsigned char> bad = good;
            bad[i] = v;
            const QImage image = decodeJpeg(bad.data(), bad.size());
            // Some changes leave a valid picture; the decoder just must not
            // fail in any other way than returning a null image.
            if (!image.isNull()) {
                EXPECT_FALSE(image.size().isEmpty());
            }
        }
    }
}

TEST(JpegDecode, GrayscaleComesOutAsRgb)
{
    const auto data = encode(24, 16, 1, JCS_GRAYSCALE, false, false,
                             [](int x, int, int) { return x < 12 ? 40 : 210; });
    const QImage image = decodeJpeg(data.data(), data.size());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(24, 16));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    const QColor dark = image.pixelColor(3, 8);
    const QColor light = image.pixelColor(20, 8);
    EXPECT_TRUE(closeTo(dark.red(), 40) && dark.red() == dark.green() && dark.green() == dark.blue());
    EXPECT_TRUE(closeTo(light.red(), 210) && light.red() == light.blue());
}

TEST(JpegDecode, ProgressiveColourDecodes)
{
    const auto data = encode(40, 30, 3, JCS_RGB, true, false, [](int, int, int c) {
        return c == 0 ? 200 : c == 1 ? 60 : 20;
    });
    const QImage image = decodeJpeg(data.data(), data.size());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 30));
    const QColor p = image.pixelColor(20, 15);
    EXPECT_TRUE(closeTo(p.red(), 200)) << p.red();
    EXPECT_TRUE(closeTo(p.green(), 60)) << p.green();
    EXPECT_TRUE(closeTo(p.blue(), 20)) << p.blue();
}

// Decoded at the smallest scale of eighths that is still as large as asked:
// 1/8 of 512 is 64, so 64 takes 1/8 and 65 takes 2/8.
TEST(JpegDecodeLimits, ScaleIsTheSmallestThatIsLargeEnough)
{
    const auto data = encode(512, 256, 1, JCS_GRAYSCALE, false, false, [](int x, int, int) { return x % 256; });
    struct Case {
        QSize atLeast, decoded;
    };
    for (const Case& c : {Case{QSize(64, 32), QSize(64, 32)}, Case{QSize(65, 1), QSize(128, 64)},
                          Case{QSize(1, 33), QSize(128, 64)}, Case{QSize(500, 10), QSize(512, 256)},
                          Case{QSize(), QSize(512, 256)}, Case{QSize(9999, 9999), QSize(512, 256)}}) {
        kld::jpeg::JpegLimits limits;
        limits.atLeast = c.atLeast;
        const kld::jpeg::JpegResult r = decodeJpeg(data.data(), data.size(), limits);
        EXPECT_EQ(r.stop, kld::jpeg::JpegStop::None);
        EXPECT_EQ(r.image.size(), c.decoded) << c.atLeast.width() << " x " << c.atLeast.height();
        EXPECT_EQ(r.scans, 1);
    }
}

// The scans are counted as libjpeg starts them; past the limit the decoding
// stops. A progressive picture (libjpeg's simple progression: 10 scans for
// colour) decodes within a limit of as many scans, not one fewer.
TEST(JpegDecodeLimits, ScansAreCountedAndStopped)
{
    const auto data = encode(64, 48, 3, JCS_RGB, true, false, [](int x, int y, int c) { return (x * 4 + y + c * 50) % 256; });
    kld::jpeg::JpegLimits limits;
    kld::jpeg::JpegResult r = decodeJpeg(data.data(), data.size(), limits);
    ASSERT_EQ(r.stop, kld::jpeg::JpegStop::None);
    const int scans = r.scans;
    EXPECT_EQ(scans, 10);
    limits.maxScans = scans;
    r = decodeJpeg(data.data(), data.size(), limits);
    EXPECT_EQ(r.stop, kld::jpeg::JpegStop::None);
    EXPECT_FALSE(r.image.isNull());
    limits.maxScans = scans - 1;
    r = decodeJpeg(data.data(), data.size(), limits);
    EXPECT_EQ(r.stop, kld::jpeg::JpegStop::Scans);
    EXPECT_EQ(r.scans, scans);
    EXPECT_TRUE(r.image.isNull());
}

// A progressive picture keeps all its coefficients while it is read: 512 x
// 512 grey takes half a megabyte, more than a limit of 256 KB allows.
TEST(JpegDecodeLimits, MemoryLimitStopsTheDecoding)
{
    std::vector<unsigned char> data = encode(512, 512, 1, JCS_GRAYSCALE, true, false, [](int x, int y, int) { return (x ^ y) % 256; });
    kld::jpeg::JpegLimits limits;
    limits.maxMemory = 256 << 10;
    kld::jpeg::JpegResult r = decodeJpeg(data.data(), data.size(), limits);
    EXPECT_EQ(r.stop, kld::jpeg::JpegStop::Memory);
    EXPECT_TRUE(r.image.isNull());
    limits.maxMemory = 4 << 20;
    r = decodeJpeg(data.data(), data.size(), limits);
    EXPECT_EQ(r.stop, kld::jpeg::JpegStop::None);
    limits.maxPixels = 512 * 512 - 1;
    r = decodeJpeg(data.data(), data.size(), limits);
    EXPECT_EQ(r.stop, kld::jpeg::JpegStop::Pixels);
    // Damaged data is no budget's doing.
    data.resize(data.size() / 2);
    EXPECT_EQ(decodeJpeg(data.data(), data.size(), kld::jpeg::JpegLimits{}).stop, kld::jpeg::JpegStop::Damaged);
}

TEST(JpegDecode, CmykComesOutAsRgb)
{
    // Full cyan ink, no other ink: a cyan picture. Plain CMYK (0 = no ink).
    const auto plain = encode(16, 16, 4, JCS_CMYK, false, false,
                              [](int, int, int c) { return c == 0 ? 255 : 0; });
    QImage image = decodeJpeg(plain.data(), plain.size());
    ASSERT_FALSE(image.isNull());
    QColor p = image.pixelColor(8, 8);
    EXPECT_TRUE(closeTo(p.red(), 0) && closeTo(p.green(), 255) && closeTo(p.blue(), 255))
        << p.red() << ' ' << p.green() << ' ' << p.blue();

    // The same in Adobe's inverted form (255 = no ink), marked as such.
    const auto adobe = encode(16, 16, 4, JCS_CMYK, false, true,
                              [](int, int, int c) { return c == 0 ? 0 : 255; });
    image = decodeJpeg(adobe.data(), adobe.size());
    ASSERT_FALSE(image.isNull());
    p = image.pixelColor(8, 8);
    EXPECT_TRUE(closeTo(p.red(), 0) && closeTo(p.green(), 255) && closeTo(p.blue(), 255))
        << p.red() << ' ' << p.green() << ' ' << p.blue();
}

TEST(JpegDecode, ProgramIconIs32By32)
{
    const QIcon icon = kld::res::programIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
    EXPECT_EQ(QImage::fromData(kld::res::kld_icon_png,
                               static_cast<int>(kld::res::kld_icon_png_size), "PNG")
                  .size(),
              QSize(32, 32));
}
