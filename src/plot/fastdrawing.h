// FastDrawing: the whole picture as one array of 24-bit colours, so a caller changes many
// pixels in memory and shows them with one transfer instead of one call per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace forms {
class PictureBox;
}

namespace plot {

// Bytes (channel 0..2, x 0..width-1, y 0..lastRow): channel 0 blue, 1 green, 2 red; y = 0 is
// the bottom row of the picture. The channel varies fastest, then x, then y, with no padding,
// so one row is 3 x width bytes. The row y = height lies beyond the picture and is never
// filled from it nor shown.
class PixelArray {
public:
    void Redim(int width, int lastRow);
    uint8_t& operator()(int channel, int x, int y) { return bytes_[Index(channel, x, y)]; }
    uint8_t operator()(int channel, int x, int y) const { return bytes_[Index(channel, x, y)]; }
    int Width() const { return width_; }
    int LastRow() const { return lastRow_; }
    uint8_t* Data() { return bytes_.data(); }
    const uint8_t* Data() const { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }

private:
    size_t Index(int channel, int x, int y) const {
        return (static_cast<size_t>(y) * width_ + x) * 3 + channel;
    }
    int width_ = 0;
    int lastRow_ = -1;
    std::vector<uint8_t> bytes_;
};

class FastDrawing {
public:
    // Index of the last column (403 for a 404-pixel picture), not the width.
    int32_t GetImageWidth(forms::PictureBox& pic);
    // The height itself (304), which is also the last y index of the pixel array.
    int32_t GetImageHeight(forms::PictureBox& pic);
    // height x width x 3.
    int32_t GetImageStreamLength(forms::PictureBox& pic);
    // Re-dimensions data to the picture and fills it from the picture.
    void GetImageData(forms::PictureBox& pic, PixelArray& data);
    // Copies data onto the picture, shows it, and lets pending messages run.
    void SetImageData(forms::PictureBox& pic, const PixelArray& data);
    // The same transfers with a flat byte array, one byte longer than the stream length.
    void GetImageDataStream(forms::PictureBox& pic, std::vector<uint8_t>& data);
    void SetImageDataStream(forms::PictureBox& pic, const std::vector<uint8_t>& data);
};

}  // namespace plot
