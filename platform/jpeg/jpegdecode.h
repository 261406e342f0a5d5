#pragma once
// JPEG decoding with libjpeg.
#include <cstddef>

#include <QImage>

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

} // namespace kld::jpeg
