#pragma once
// JPEG decoding with libjpeg.
#include <cstddef>

#include <QImage>
#include <QSize>

namespace kld::jpeg {

// Decodes a complete JPEG held in memory. Colour (YCbCr or RGB), grayscale
// and CMYK/YCCK input all come back as Format_RGB888. Returns a null image
// for anything that is not a complete, undamaged JPEG: no or empty data,
// cut-off or corrupt data (libjpeg's warnings count as errors here), an
// unsupported number of components, or more than maxJpegPixels pixels.
// Never ends the process and never throws.
QImage decodeJpeg(const unsigned char* data, std::size_t size);

// Largest width * height that decodeJpeg accepts.
inline constexpr std::size_t maxJpegPixels = std::size_t{16} * 1024 * 1024;

// What one decoding may cost, for pictures from outside the program.
struct JpegLimits {
    std::size_t maxPixels = maxJpegPixels;  // the picture's own width * height
    // Scans read, counted as libjpeg starts each; a progressive JPEG may
    // repeat a scan any number of times, each costing as much as a pass over
    // the whole picture. 0: no limit.
    int maxScans = 0;
    // Bytes libjpeg may take for its work (a progressive picture keeps all its
    // coefficients, two bytes per pixel and component). 0: libjpeg's default.
    long maxMemory = 0;
    // Decoded at the smallest of libjpeg's scales 1/8 ... 8/8 that still gives
    // at least this size; empty: at the picture's own size.
    QSize atLeast;
    // libjpeg's warnings (a picture cut short, bytes of no meaning before its
    // end) do not stop the decoding: the picture shows what it holds, as Qt's
    // own reader shows it, the rest as libjpeg fills it in. Otherwise they
    // count as errors.
    bool keepWarnings = false;
};

// Why a decoding gave no picture.
enum class JpegStop {
    None,     // decoded
    Damaged,  // no JPEG, or a damaged, cut-off or unsupported one
    Pixels,   // more pixels than maxPixels
    Scans,    // more scans than maxScans
    Memory,   // more memory than maxMemory
};

struct JpegResult {
    QImage image;  // null unless stop is None
    JpegStop stop = JpegStop::None;
    int scans = 0;  // scans libjpeg started
};

// As decodeJpeg, within the limits: at a scale of 1/8 to 8/8 of its own size.
JpegResult decodeJpeg(const unsigned char* data, std::size_t size, const JpegLimits& limits);

} // namespace kld::jpeg
