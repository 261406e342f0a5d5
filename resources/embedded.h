#pragma once
// Files compiled into the program as byte arrays. The definitions are
// generated at build time by embed.cmake (see CMakeLists.txt in this folder)
// from the files next to this header; make_pictures.sh makes those files.
#include <cstddef>

namespace kld::res {

// title.jpg: the title picture of the main window, a baseline JPEG of
// 165 x 76 pixels with three colour components.
extern const unsigned char kld_title_jpg[];
extern const std::size_t kld_title_jpg_size;

// icon.png: the program icon, 32 x 32 pixels.
extern const unsigned char kld_icon_png[];
extern const std::size_t kld_icon_png_size;

} // namespace kld::res
