#include "platform/jpeg/jpegdecode.h"

#include <climits>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>
#include <jerror.h>

namespace kld::jpeg {
namespace {

// libjpeg reports errors through error_exit, whose default ends the process.
// Ours jumps back into decodeInto() instead. Warnings (damaged or cut-off
// data, which libjpeg patches over) are treated as errors too, unless the
// limits keep them.
struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg sees only this part
    std::jmp_buf jump;
    bool keepWarnings = false;
};

// libjpeg calls the progress monitor again and again while it reads the
// picture; it counts the scans started and stops the decoding past the limit.
struct ScanCounter {
    jpeg_progress_mgr pub; // first member: libjpeg sees only this part
    int maxScans = 0;      // 0: no limit
    int scans = 0;
    bool stopped = false;
};

void onProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor) return;
    auto* counter = reinterpret_cast<ScanCounter*>(cinfo->progress);
    const int scans = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number;
    if (scans > counter->scans) counter->scans = scans;
    if (counter->maxScans > 0 && counter->scans > counter->maxScans) {
        counter->stopped = true;
        (*cinfo->err->error_exit)(cinfo);
    }
}

// The smallest scale n/8 at which the picture is at least `want` large.
unsigned scaleEighths(JDIMENSION width, JDIMENSION height, QSize want)
{
    if (want.isEmpty()) return 8;
    for (unsigned n = 1; n < 8; ++n) {
        // libjpeg rounds the scaled size up.
        const auto w = (static_cast<unsigned long long>(width) * n + 7) / 8;
        const auto h = (static_cast<unsigned long long>(height) * n + 7) / 8;
        if (w >= static_cast<unsigned long long>(want.width()) && h >= static_cast<unsigned long long>(want.height()))
            return n;
    }
    return 8;
}

[[noreturn]] void onError(j_common_ptr cinfo)
{
    // pub is the first member of a standard-layout struct, so the pointer to
    // it is also a pointer to the whole ErrorManager.
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    const auto* err = reinterpret_cast<const ErrorManager*>(cinfo->err);
    if (level < 0 && !err->keepWarnings) // a warning
        (*cinfo->err->error_exit)(cinfo);
    // Trace messages (level >= 0) are dropped; nothing is printed.
}

// Makes the target image. Kept out of decodeInto() so that no Qt object lives
// in the function that calls setjmp. Returns false when the image cannot be made.
bool makeImage(QImage* image, JDIMENSION width, JDIMENSION height) noexcept
{
    try {
        *image = QImage(static_cast<int>(width), static_cast<int>(height),
                        QImage::Format_RGB888);
    } catch (...) {
        return false;
    }
    return !image->isNull();
}

unsigned char clampByte(unsigned v)
{
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

// Converts one row of libjpeg output with the given number of components
// (1 = grey, 4 = CMYK) into RGB888.
void convertRow(const JSAMPLE* in, unsigned char* out, JDIMENSION width, int components,
                bool invertedCmyk)
{
    for (JDIMENSION x = 0; x < width; ++x) {
        if (components == 1) {
            out[0] = out[1] = out[2] = in[0];
            in += 1;
        } else {
            // Adobe's programs store CMYK inverted (0 = full ink); libjpeg
            // passes the values through as stored.
            unsigned c = in[0], m = in[1], y = in[2], k = in[3];
            if (!invertedCmyk) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out[0] = clampByte(c * k / 255);
            out[1] = clampByte(m * k / 255);
            out[2] = clampByte(y * k / 255);
            in += 4;
        }
        out += 3;
    }
}

// The part of the decoding that libjpeg may leave by longjmp; why it gave no
// picture, or None. All state that must survive the jump (the libjpeg
// structures, the scan counter and the image) belongs to the caller; this function holds only trivially destructible locals, none of
// which is read after the jump.
JpegStop decodeInto(const unsigned char* data, unsigned long size, const JpegLimits* limits,
                    jpeg_decompress_struct* cinfo, ErrorManager* err, ScanCounter* progress, QImage* image)
{
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = onError;
    err->pub.emit_message = onMessage;
    err->keepWarnings = limits->keepWarnings;

    if (setjmp(err->jump) != 0) {
        // libjpeg reports memory past max_memory_to_use as too little memory,
        // or, for the arrays of a progressive picture, as a backing store
        // (temporary files) it was built without.
        const bool memory = err->pub.msg_code == JERR_OUT_OF_MEMORY || err->pub.msg_code == JERR_NO_BACKING_STORE;
        jpeg_destroy_decompress(cinfo);
        if (progress->stopped) return JpegStop::Scans;
        return memory && limits->maxMemory > 0 ? JpegStop::Memory : JpegStop::Damaged;
    }

    jpeg_create_decompress(cinfo);
    if (limits->maxMemory > 0) cinfo->mem->max_memory_to_use = limits->maxMemory;
    progress->pub.progress_monitor = onProgress;
    progress->maxScans = limits->maxScans;
    cinfo->progress = &progress->pub;
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);

    int components = 0;
    switch (cinfo->jpeg_color_space) {
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo->out_color_space = JCS_RGB;
        components = 3;
        break;
    case JCS_GRAYSCALE:
        cinfo->out_color_space = JCS_GRAYSCALE;
        components = 1;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        components = 4;
        break;
    default:
        jpeg_destroy_decompress(cinfo);
        return JpegStop::Damaged;
    }
    const bool invertedCmyk = cinfo->saw_Adobe_marker != 0;

    if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > INT_MAX
        || cinfo->image_height > INT_MAX) {
        jpeg_destroy_decompress(cinfo);
        return JpegStop::Damaged;
    }
    if (std::size_t{cinfo->image_width} * cinfo->image_height > limits->maxPixels) {
        jpeg_destroy_decompress(cinfo);
        return JpegStop::Pixels;
    }
    cinfo->scale_num = scaleEighths(cinfo->image_width, cinfo->image_height, limits->atLeast);
    cinfo->scale_denom = 8;

    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != components || !makeImage(image, cinfo->output_width,
                                                              cinfo->output_height)) {
        jpeg_destroy_decompress(cinfo);
        return JpegStop::Damaged;
    }

    // Grey and CMYK rows go through a buffer from libjpeg's own pool, which
    // jpeg_destroy_decompress releases on every path.
    JSAMPARRAY rowBuffer = nullptr;
    if (components != 3)
        rowBuffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                JPOOL_IMAGE,
                                                cinfo->output_width * JDIMENSION(components), 1);

    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned char* line = image->scanLine(static_cast<int>(cinfo->output_scanline));
        JSAMPROW row = components == 3 ? line : rowBuffer[0];
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) {
            // Only a suspending data source returns no line; ours never does.
            jpeg_destroy_decompress(cinfo);
            return JpegStop::Damaged;
        }
        if (components != 3)
            convertRow(rowBuffer[0], line, cinfo->output_width, components, invertedCmyk);
    }

    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return JpegStop::None;
}

} // namespace

JpegResult decodeJpeg(const unsigned char* data, std::size_t size, const JpegLimits& limits)
{
    JpegResult result;
    if (data == nullptr || size == 0 || size > ULONG_MAX) {
        result.stop = JpegStop::Damaged;
        return result;
    }
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ScanCounter progress{};
    QImage image;
    result.stop = decodeInto(data, static_cast<unsigned long>(size), &limits, &cinfo, &err, &progress, &image);
    result.scans = progress.scans;
    if (result.stop == JpegStop::None) result.image = std::move(image);
    return result;
}

QImage decodeJpeg(const unsigned char* data, std::size_t size)
{
    return decodeJpeg(data, size, JpegLimits{}).image;
}

} // namespace kld::jpeg
