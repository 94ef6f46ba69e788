// The grid as the windows draw it on a chart: black columns every 40 and rows every 30 from the
// bottom. Shared by the chart tests and the chart benchmark.
#pragma once

#include "platform/forms/picturebox.h"
#include "plot/fastdrawing.h"

namespace testsupport {

inline void DrawChartGrid(forms::PictureBox& pic) {
    plot::FastDrawing fd;
    plot::PixelArray data;
    fd.GetImageData(pic, data);
    const int w = fd.GetImageWidth(pic), h = fd.GetImageHeight(pic);
    for (int x = 40; x <= w; x += 40)
        for (int y = 0; y <= h; ++y) data(0, x, y) = data(1, x, y) = data(2, x, y) = 0;
    for (int x = 0; x <= w; ++x)
        for (int y = 0; y <= h; y += 30) data(0, x, y) = data(1, x, y) = data(2, x, y) = 0;
    fd.SetImageData(pic, data);
}

}  // namespace testsupport
