// FastDrawing: the picture as a bottom-up array of blue, green, red bytes, and back.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <random>

#include "platform/forms/doevents.h"
#include "platform/forms/picturebox.h"
#include "plot/fastdrawing.h"

namespace {

// The same seed gives the same picture on every run. Alpha stays at FF because the arrays carry
// only blue, green and red, while SamePixels compares all four bytes.
void Scramble(forms::PictureBox& pic, unsigned seed) {
    std::mt19937 rng(seed);
    QImage& img = pic.Image();
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    }
}

// Both images must have 32 bits per pixel. Comparing width * 4 bytes leaves out any padding at the
// end of a scan line, and the size check keeps the reads inside both images.
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
    return true;
}

TEST(FastDrawing, BoundsOfThePlotPicture) {
    forms::PictureBox pic(404, 304);
    plot::FastDrawing fd;
    // The width comes back as the last column index, the height as the full row count. Used as
    // upper bounds they give 404 columns but 305 rows, one more than the picture has. The stream
    // length counts real rows only: 1212 * 304 = 368448.
    EXPECT_EQ(fd.GetImageWidth(pic), 403);
    EXPECT_EQ(fd.GetImageHeight(pic), 304);
    EXPECT_EQ(fd.GetImageStreamLength(pic), 368448);
    plot::PixelArray data;
    fd.GetImageData(pic, data);
    EXPECT_EQ(data.Width(), 404);
    EXPECT_EQ(data.LastRow(), 304);
    EXPECT_EQ(data.Size(), 3u * 404 * 305);
}

// 404 pixels make 1212-byte rows, a multiple of 4; the odd widths make rows that are not.
class FastDrawingWidths : public ::testing::TestWithParam<int> {};

TEST_P(FastDrawingWidths, ArrayHoldsEveryPixelBottomUpAndRoundTrips) {
    const int w = GetParam(), h = 37;
    forms::PictureBox pic(w, h);
    Scramble(pic, unsigned(w));
    // A deep copy, so writing the array back into the picture cannot change what it is compared
    // with.
    const QImage before = pic.Image().copy();
    plot::FastDrawing fd;
    plot::PixelArray data;
    fd.GetImageData(pic, data);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With h = 37, array row 0 is picture row 36 and array row 36 is picture row 0.
            const QRgb p = before.pixel(x, h - 1 - y);
            ASSERT_EQ(data(0, x, y), qBlue(p)) << x << "," << y;
            ASSERT_EQ(data(1, x, y), qGreen(p)) << x << "," << y;
            ASSERT_EQ(data(2, x, y), qRed(p)) << x << "," << y;
        }
    for (int x = 0; x < w; ++x)  // the row beyond the picture is not filled from it
        for (int c = 0; c < 3; ++c) ASSERT_EQ(data(c, x, h), 0);

    // Whatever the row beyond holds, it never reaches the picture.
    for (int x = 0; x < w; ++x) data(0, x, h) = data(1, x, h) = data(2, x, h) = 0x77;
    const long long yields = forms::YieldCount();
    fd.SetImageData(pic, data);
    EXPECT_TRUE(SamePixels(pic.Image(), before));
    EXPECT_EQ(forms::YieldCount(), yields + 1);  // the transfer lets pending messages run
}

// Rows of 404, 403, 401, 7 and 1 pixels take 1212, 1209, 1203, 21 and 3 bytes, leaving 0, 1, 3, 1
// and 3 over a multiple of 4.
INSTANTIATE_TEST_SUITE_P(Widths, FastDrawingWidths, ::testing::Values(404, 403, 401, 7, 1));

TEST(FastDrawing, BlackElementIsTheMirroredRowOfThePicture) {
    forms::PictureBox pic(404, 304);
    plot::FastDrawing fd;
    plot::PixelArray data;
    fd.GetImageData(pic, data);
    QImage want = pic.Image().copy();
    const int points[][2] = {{0, 0}, {403, 303}, {17, 100}, {400, 1}};
    for (const auto& p : points) {
        data(0, p[0], p[1]) = data(1, p[0], p[1]) = data(2, p[0], p[1]) = 0;
        want.setPixel(p[0], 303 - p[1], qRgb(0, 0, 0));
    }
    // One channel alone lands in its own colour.
    data(2, 5, 5) = 0xFF;
    // The picture starts out white, so blue and green must be cleared for red to stand alone.
    data(1, 5, 5) = 0;
    data(0, 5, 5) = 0;
    // Array row 5 is picture row 303 - 5 = 298.
    want.setPixel(5, 298, qRgb(255, 0, 0));
    fd.SetImageData(pic, data);
    EXPECT_TRUE(SamePixels(pic.Image(), want));
}

TEST(FastDrawing, StreamRoundTripsAtAnOddWidth) {
    forms::PictureBox pic(201, 9);
    Scramble(pic, 5);
    const QImage before = pic.Image().copy();
    plot::FastDrawing fd;
    std::vector<uint8_t> stream;
    fd.GetImageDataStream(pic, stream);
    // The reported length serves as the last index, so the vector holds one byte more.
    ASSERT_EQ(stream.size(), size_t(fd.GetImageStreamLength(pic)) + 1);
    const QRgb bottomLeft = before.pixel(0, 8);
    EXPECT_EQ(stream[0], qBlue(bottomLeft));
    EXPECT_EQ(stream[2], qRed(bottomLeft));
    // Wiping the picture first makes sure the pixels compared below came from the stream.
    pic.Image().fill(Qt::white);
    fd.SetImageDataStream(pic, stream);
    EXPECT_TRUE(SamePixels(pic.Image(), before));
}

TEST(FastDrawing, ArrayOfAnotherPictureFillsOnlyTheOverlap) {
    forms::PictureBox small(10, 4), big(404, 304);
    plot::FastDrawing fd;
    plot::PixelArray data;
    fd.GetImageData(small, data);  // white, 10 x 4
    // Black shows which pixels the white array reached: columns 0 to 9 of rows 300 to 303. The
    // checks sit on both sides of that edge.
    big.Image().fill(Qt::black);
    fd.SetImageData(big, data);
    const QImage& img = big.Image();
    EXPECT_EQ(img.pixel(0, 303), qRgb(255, 255, 255));  // array row 0 is the picture's bottom row
    EXPECT_EQ(img.pixel(9, 300), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(10, 303), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(0, 299), qRgb(0, 0, 0));
}

}  // namespace
