#pragma once
// The program's two built-in pictures.
#include <QIcon>
#include <QImage>

namespace kld::res {

// The title picture of the main window (165 x 76), decoded once on first use.
// Needs a QGuiApplication only for painting, not for decoding.
QImage titlePicture();

// The program icon, made from the built-in PNG. Needs a QGuiApplication.
QIcon programIcon();

} // namespace kld::res
