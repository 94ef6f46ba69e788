/*
 * Copies a whole picture to and from packed 24-bit byte arrays whose first row is the picture's
 * bottom row. Both array forms, PixelArray and the flat vector, go through the same two row
 * helpers, which flip the row order and reorder the channels. A read sizes the caller's array
 * first; a write accepts an array of another size, then repaints and runs pending messages before
 * it returns.
 */
#include "plot/fastdrawing.h"

#include <algorithm>

#include "platform/forms/doevents.h"
#include "platform/forms/picturebox.h"
#include "plot/image_access.h"

namespace plot {

namespace {

// Picture row r is array row height-1-r: the array counts from the bottom.
void ReadRow(const QImage& img, int pictureRow, uint8_t* dst, int width) {
    const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(pictureRow));
    for (int x = 0; x < width; ++x) {
        const QRgb p = src[x];
        // Alpha is dropped here; only blue, green and red are kept.
        dst[3 * x] = static_cast<uint8_t>(qBlue(p));
        dst[3 * x + 1] = static_cast<uint8_t>(qGreen(p));
        dst[3 * x + 2] = static_cast<uint8_t>(qRed(p));
    }
}

void WriteRow(QImage& img, int pictureRow, const uint8_t* src, int width) {
    QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(pictureRow));
    // qRgb sets alpha to 255, so every pixel written becomes opaque, whatever it held before.
    for (int x = 0; x < width; ++x) dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
}

// Shows the changed image and lets pending messages run, as every transfer to the picture does.
void Show(forms::PictureBox& pic) {
    pic.Refresh();
    forms::DoEvents();
}

}  // namespace

void PixelArray::Redim(int width, int lastRow) {
    // The clamps keep the byte count from going negative: lastRow -1 gives zero rows.
    width_ = std::max(width, 0);
    lastRow_ = std::max(lastRow, -1);
    bytes_.assign(static_cast<size_t>(width_) * 3 * static_cast<size_t>(lastRow_ + 1), 0);
}

int32_t FastDrawing::GetImageWidth(forms::PictureBox& pic) {
    return pic.Image().width() - 1;
}

int32_t FastDrawing::GetImageHeight(forms::PictureBox& pic) {
    return pic.Image().height();
}

int32_t FastDrawing::GetImageStreamLength(forms::PictureBox& pic) {
    const QImage& img = pic.Image();
    return img.height() * img.width() * 3;
}

void FastDrawing::GetImageData(forms::PictureBox& pic, PixelArray& data) {
    QImage& img = pic.Image();
    const int w = img.width(), h = img.height();
    // Passing h as the last index gives h + 1 rows; the loop below fills h of them, so the top one
    // stays zero.
    data.Redim(w, h);
    if (!detail::Prepare32(img)) return;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) ReadRow(img, h - 1 - y, data.Data() + y * rowBytes, w);
}

void FastDrawing::SetImageData(forms::PictureBox& pic, const PixelArray& data) {
    QImage& img = pic.Image();
    if (detail::Prepare32(img)) {
        // An array made for another picture is copied where the two overlap.
        const int w = std::min(img.width(), data.Width());
        const int h = img.height();
        const int rows = std::min(h, data.LastRow());
        // The stride follows the array's own width, not the clipped w, or rows would shear when
        // the widths differ.
        const size_t rowBytes = static_cast<size_t>(data.Width()) * 3;
        for (int y = 0; y < rows; ++y) WriteRow(img, h - 1 - y, data.Data() + y * rowBytes, w);
    }
    Show(pic);
}

void FastDrawing::GetImageDataStream(forms::PictureBox& pic, std::vector<uint8_t>& data) {
    QImage& img = pic.Image();
    const int w = img.width(), h = img.height();
    // For 404 x 304 this is 368448 + 1 bytes, and the last one stays 0.
    data.assign(static_cast<size_t>(GetImageStreamLength(pic)) + 1, 0);
    if (!detail::Prepare32(img)) return;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) ReadRow(img, h - 1 - y, data.data() + y * rowBytes, w);
}

void FastDrawing::SetImageDataStream(forms::PictureBox& pic, const std::vector<uint8_t>& data) {
    QImage& img = pic.Image();
    // The width test also keeps the division by rowBytes below from dividing by zero.
    if (detail::Prepare32(img) && img.width() > 0) {
        const int w = img.width(), h = img.height();
        // At width 404 a row is 1212 bytes, so 3000 bytes fill 2 rows and the remaining 576 are
        // ignored.
        const size_t rowBytes = static_cast<size_t>(w) * 3;
        // A short array fills the rows it has, from the bottom.
        const int rows = static_cast<int>(std::min<size_t>(h, data.size() / rowBytes));
        for (int y = 0; y < rows; ++y) WriteRow(img, h - 1 - y, data.data() + y * rowBytes, w);
    }
    Show(pic);
}

}  // namespace plot
