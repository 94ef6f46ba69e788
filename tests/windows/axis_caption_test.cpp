// The caption under the time axis of the light-only windows (TSR63103/4, TSR63113, TSR63120,
// TSR63101/2): each prints it at the same place, near the chart's left edge.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <functional>
#include <string>

#include "panels/common/panel_state.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "windows_fixture.h"

namespace {

struct Chart {
    forms::PictureBox* axis;
    std::function<void()> relabel;
};

struct CaptionCase {
    std::string name;
    std::function<Chart()> open;
    int leadingBlanks;  // of the window's caption
};

template <class W>
Chart chartOf() {
    W& w = W::Default();
    return {w.Picture2, [&w] { w.DrawGridLabels2(*w.Picture2, *w.Picture1); }};
}

class AxisCaption : public testsupport::WindowsFixture, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(AxisCaption, StandsNearTheChartsLeftEdgeAsInTheTsr63103) {
    Chart chart = GetParam().open();
    testsupport::RunQueued();
    // Without the unit labels, whose row the caption shares, the caption is the only text there.
    panels::PanelState().UnitLabel.clear();
    panels::PanelState().UnitLabel2.clear();
    chart.relabel();
    const QImage& img = chart.axis->Image();
    const QFontMetrics fm(chart.axis->font());
    const QRgb paper = img.pixel(img.width() - 1, img.height() - 1);
    int ink = img.width();
    for (int y = 325 + fm.height(); y < img.height(); ++y)
        for (int x = 0; x < ink; ++x)
            if (img.pixel(x, y) != paper) ink = x;
    const int at = ink - fm.horizontalAdvance(QString(GetParam().leadingBlanks, QLatin1Char(' ')));
    EXPECT_GE(at, 4);
    EXPECT_LE(at, 14) << "the caption stands " << at << " px from the left";
}

INSTANTIATE_TEST_SUITE_P(LightOnlyWindows, AxisCaption,
                         ::testing::Values(CaptionCase{"Tsr63103", chartOf<frmTSR63103>, 0},
                                           CaptionCase{"Tsr63113", chartOf<frmTSR63113>, 0},
                                           CaptionCase{"Tsr63120", chartOf<frmTSR63120>, 21},
                                           CaptionCase{"Tsr63101", chartOf<frmTSR63101>, 14}),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

}  // namespace
