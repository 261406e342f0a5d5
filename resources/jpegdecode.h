#pragma once
// JPEG decoding with libjpeg, and the program's two built-in pictures.
#include <cstddef>

#include <QIcon>
#include <QImage>

namespace kld::res {

// Decodes a complete JPEG held in memory. Colour (YCbCr or RGB), grayscale
// and CMYK/YCCK input all come back as Format_RGB888. Returns a null image
// for anything that is not a complete, undamaged JPEG: no or empty data,
// cut-off or corrupt data (libjpeg's warnings count as errors here), an
// unsupported number of components, or more than maxJpegPixels pixels.
// Never ends the process and never throws.
QImage decodeJpeg(const unsigned char* data, std::size_t size);

// Largest width * height that decodeJpeg accepts.
inline constexpr std::size_t maxJpegPixels = std::size_t{16} * 1024 * 1024;

// The title picture of the main window (165 x 76), decoded once on first use.
// Needs a QGuiApplication only for painting, not for decoding.
QImage titlePicture();

// The program icon, made from the built-in PNG. Needs a QGuiApplication.
QIcon programIcon();

} // namespace kld::res
