/*
 * Decodes the embedded title JPEG once and keeps that image for later calls, while the icon is
 * built from its PNG bytes at each call.
 */
#include "resources/pictures.h"

#include <QPixmap>

#include "platform/jpeg/jpegdecode.h"
#include "resources/embedded.h"

namespace kld::res {

QImage titlePicture()
{
    static const QImage picture = jpeg::decodeJpeg(kld_title_jpg, kld_title_jpg_size);
    return picture;
}

QIcon programIcon()
{
    QPixmap pixmap;
    pixmap.loadFromData(kld_icon_png, static_cast<uint>(kld_icon_png_size), "PNG");
    return QIcon(pixmap);
}

} // namespace kld::res
