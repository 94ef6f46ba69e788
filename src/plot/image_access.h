// Direct 32-bit pixel access to a picture's persistent image, shared by the chart routines and
// FastDrawing.
#pragma once

#include <QImage>

namespace plot::detail {

// True when the image holds pixels as 0xAARRGGBB words, so rows can be read and written in
// place. A picture box makes its image that way; one given another format is converted once.
inline bool Prepare32(QImage& img) {
    if (img.isNull()) return false;
    switch (img.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return true;
        default:
            img.convertTo(QImage::Format_RGB32);
            return !img.isNull();
    }
}

}  // namespace plot::detail
