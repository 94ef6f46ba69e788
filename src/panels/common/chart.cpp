/*
 * Draws the strip chart's grid and axis labels, turns the scale and interval boxes into numbers,
 * and connects the chart's controls to their handlers. The handlers meet in shared state:
 * plot::Waveform() holds the scale and one trace row per column, PanelState() the samples, labels
 * and interval, and CollectRunning tells whether a run goes on. A re-scale sets the minimum,
 * maximum and span, fills the value labels from them, redraws the labels and restores the saved
 * chart background. A new time axis first clears CollectRunning and yields, then relabels and
 * resets the trace. Restoring brings back what SavePlotBackground last kept.
 */
#include "panels/common/chart.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "link/link_state.h"
#include "panels/common/collect_loop.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "platform/clock/clock.h"
#include "platform/forms/controls.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/widgets.h"
#include "plot/fastdrawing.h"
#include "plot/modwaveform_als.h"

namespace panels {

namespace {

// A number taken from a box and rounded, or the value it replaces when it does not fit.
int32_t boxLong(const forms::TextBox* box, double add, int32_t previous) {
    return forms::CLng(forms::Val(box->text()) + add).value_or(previous);
}

// Whether the text holds a number where Val reads one: its blanks, tabs and line feeds aside,
// a sign, then a digit or a point and a digit, or &H / &O and a digit of that base.
bool holdsNumber(const QString& text) {
    // Blanks go first, so "- .5" is tested as "-.5" and passes, while "+." fails for want of a
    // digit.
    QString t;
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') t += c;
    // A bare "&H" is too short for this branch and fails the decimal test below, since "&" is no
    // digit.
    if (t.startsWith(u'&') && t.size() > 2) {
        const QChar base = t[1].toUpper(), d = t[2].toUpper();
        if (base == u'H') return d.isDigit() || (d >= u'A' && d <= u'F');
        if (base == u'O') return d >= u'0' && d <= u'7';
        return false;
    }
    qsizetype i = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    if (i < t.size() && t[i] == u'.') ++i;
    return i < t.size() && t[i].isDigit();
}

// A box's number rounded, or nullopt after telling the user what is wrong with it.
std::optional<int32_t> scaleBox(const forms::TextBox& box, const QString& name, double add) {
    // The text itself is tested because Val hands back a plain number, which cannot tell a box
    // without a number from a typed 0.
    if (!holdsNumber(box.text())) {
        forms::MsgBox(name + QStringLiteral(" must be a number. Re-enter ") + name, forms::vbOKOnly);
        return std::nullopt;
    }
    // The offset is added before rounding, so the range check applies to the final value and not
    // to the number typed.
    const std::optional<int32_t> v = forms::CLng(forms::Val(box.text()) + add);
    if (!v) forms::MsgBox(name + QStringLiteral(" is too large. Re-enter ") + name, forms::vbOKOnly);
    return v;
}

}  // namespace

// The boxes are checked one after the other, so the user gets one message at a time. Nothing but
// the result is produced: on nullopt the caller still has its old scale.
std::optional<ChartScale> ScaleFromBoxes(const forms::TextBox& maxBox, const forms::TextBox* minBox,
                                         const ScaleRule& rule) {
    const QString maxName = QStringLiteral("Scale Max"), minName = QStringLiteral("Scale Min");
    const std::optional<int32_t> max = scaleBox(maxBox, maxName, rule.offset);
    if (!max) return std::nullopt;
    // Stays 0 for a window without a Scale Min box; being an optional, it lets the failure test
    // below cover both cases.
    std::optional<int32_t> min = 0;
    if (minBox) min = scaleBox(*minBox, minName, 0);
    if (!min) return std::nullopt;
    // The chart divides by the span; without one every sample lands on one edge and every label
    // reads the same.
    if (*max == *min) {
        forms::MsgBox(QStringLiteral("Scale Max and Scale Min give the chart no span. Re-enter Scale Max"),
                      forms::vbOKOnly);
        return std::nullopt;
    }
    if (*max < *min && !rule.negativeSpan) {
        // The smallest number the box may hold, in the box's own terms.
        const QString least = QString::number(int64_t(*min) + 1 - std::lround(rule.offset));
        // With a minimum of 200 and an offset of 1 the message asks for at least 200, because a
        // typed 200 becomes a top of 201. The sum is taken in 64 bits so that the largest minimum
        // does not overflow.
        forms::MsgBox(
            QStringLiteral("Scale Max must be at least ") + least + QStringLiteral(". Re-enter Scale Max"),
            forms::vbOKOnly);
        return std::nullopt;
    }
    return ChartScale{*max, *min};
}

void DrawGrid(forms::PictureBox& pic) {
    plot::FastDrawing fd;
    plot::PixelArray data;
    fd.GetImageData(pic, data);
    const int W = fd.GetImageWidth(pic);
    const int H = fd.GetImageHeight(pic);
    // On the 404 x 304 chart this gives a line every 40 columns and every 30 rows. An image only a
    // few pixels wide or high rounds to 0, which the loops below must not use as a step.
    const int dx = static_cast<int>(std::nearbyint(W / 10.0));
    const int dy = static_cast<int>(std::nearbyint(H / 10.0));
    auto black = [&](int x, int y) {
        data(2, x, y) = 0;
        data(1, x, y) = 0;
        data(0, x, y) = 0;
    };
    // A step of 0 would never advance x and the loop would not end.
    if (dx > 0) {
        for (int x = dx; x <= W; x += dx) {
            for (int y = 0; y <= H; ++y) black(x, y);
            // The pixels are copied to the picture now and then so that the grid appears while it
            // is drawn; with a step of 40 this happens at columns 200 and 400.
            if (x % 25 == 0) fd.SetImageData(pic, data);
        }
    }
    for (int x = 0; x <= W; ++x) {
        if (dy > 0)
            for (int y = 0; y <= H; y += dy) black(x, y);
        if (x % 25 == 0) fd.SetImageData(pic, data);
    }
    // Columns drawn after the last multiple of 25 reach the picture only through this copy.
    fd.SetImageData(pic, data);
}

void ClearTrace(forms::PictureBox& chart) {
    plot::WaveformState& W = plot::Waveform();
    for (int i = 0; i <= plot::kNewestColumn; ++i) W.PlotTrace[static_cast<size_t>(i)] = 1;
    plot::RestorePlotBackground(chart);
}

void RelabelTimeAxis(int32_t intervalMs, const std::function<void()>& drawLabels, forms::PictureBox& chart,
                     bool yieldAfter) {
    PanelStateRec& P = PanelState();
    // The flag is cleared before the yield, so a running loop can see the stop before its labels
    // and trace are changed.
    lnk::Shared().CollectRunning = false;
    Messages();
    for (int k = 0; k < kLabelCount; ++k) P.TimeLabels[static_cast<size_t>(k)] = TimeLabel(intervalMs, k);
    if (drawLabels) drawLabels();
    ClearTrace(chart);
    if (yieldAfter) Messages();
}

void IntervalBoxLeft(QLabel* status, const std::function<void()>& relabel) {
    // Taken before relabel, which clears CollectRunning; read afterwards, it would not show that a
    // run was halted.
    const bool running = CollectDepth() > 0 && lnk::Shared().CollectRunning;
    relabel();
    if (running && status) status->setText(QStringLiteral("Data Collection Halted"));
}

bool AutoScaleApplies(int32_t below) {
    const PanelStateRec& P = PanelState();
    if (P.SampleCount <= 15) return false;
    // The index stops at kSampleLast, so a sample count that has run past the buffer still reads
    // its last slot.
    const int32_t last = P.SampleBuf[static_cast<size_t>(std::min(P.SampleCount - 1, kSampleLast))];
    return last > 0 && last < below;
}

int32_t IntervalInBox(const forms::TextBox& box) {
    return forms::CLng(forms::Val(box.text())).value_or(PanelState().SampleIntervalMs);
}

void IntervalBoxEnter(int keyAscii, const forms::TextBox& box, const std::function<void(int32_t)>& relabel,
                      const std::function<void()>& restart) {
    if (keyAscii != 13) return;
    PanelStateRec& P = PanelState();
    // Stored before the relabelling and the restart, so both work with the new interval.
    P.SampleIntervalMs = IntervalInBox(box);
    relabel(P.SampleIntervalMs);
    restart();
}

GridLabelPlacement PlaceGridLabels(const QFont& font, const std::array<QString, 11>& timeLabels,
                                   const QString& unit2, int targetWidth, int plotWidth) {
    GridLabelPlacement g;
    const QFontMetrics fm(font);
    const int tw = fm.horizontalAdvance(QStringLiteral("W"));
    // The usual place is 450 pixels beyond one "W". With a "W" of 10, a target of 504 and a unit
    // 60 wide, the smaller value is 443, and the unit ends just inside the right edge.
    g.unit2X = std::min(tw + 450, targetWidth - 1 - fm.horizontalAdvance(unit2));

    const int sx = static_cast<int>(std::nearbyint(plotWidth / 10.0));
    // Positions are filled from index 10 at the left to index 0 at the right, so the largest time
    // stands leftmost. A width of 404 steps by 40 and yields exactly eleven places, from 0 to 400.
    int k = 10;
    for (int x = 0; x <= plotWidth && k >= 0; x += sx, --k) {
        g.timeX[k] = 4 * tw + x;
        // A plot too narrow for a step gets one position and leaves the loop, which would
        // otherwise put all labels at the same x.
        if (sx <= 0) break;
    }
    // Long intervals give labels like "4000.00": shrink the font until each clears the next.
    g.timeFont = font;
    auto widest = [&](const QFont& f) {
        const QFontMetrics m(f);
        int w = 0;
        for (const QString& t : timeLabels) w = std::max(w, m.horizontalAdvance(t));
        return w;
    };
    // Keeps 3 pixels free between neighbours: 37 pixels per label at a plot width of 404.
    const int room = sx - 3;
    // Shrinks by half a point at a time and goes no lower than 4 points, even if the labels are
    // still too wide. A font sized in pixels reports a point size of -1, so it is left unchanged.
    for (double pt = font.pointSizeF(); pt > 4 && widest(g.timeFont) > room; pt -= 0.5)
        g.timeFont.setPointSizeF(pt - 0.5);
    return g;
}

void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) {
    DrawGridLabels2(target, pic, GridLabelStyle{});
}

void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic, const GridLabelStyle& style) {
    const PanelStateRec& P = PanelState();
    target.Cls();
    const int Wp = pic.ScaleWidth();
    const int Hp = pic.ScaleHeight();
    const QFontMetrics fm(target.font());
    const int tw = fm.horizontalAdvance(QStringLiteral("W"));
    const int th = fm.height();
    const GridLabelPlacement place =
        PlaceGridLabels(target.font(), P.TimeLabels, P.UnitLabel2, target.ScaleWidth(), Wp);
    QPainter p(&target.Image());
    p.setFont(target.font());
    p.setPen(Qt::black);
    // The classic Print puts the top of the text at the current position.
    auto print = [&](double x, double y, const QString& text) {
        p.drawText(QPointF(x, y + QFontMetrics(p.font()).ascent()), text);
    };

    // For a height of 304 the step is 30, the same as the grid's, and y runs from 304 down to 4:
    // eleven rows, with label 0 at the bottom.
    const int s = Hp / 10;
    int k = 0;
    for (int y = Hp; y >= 0 && k < kLabelCount; y -= s, ++k) {
        print(tw, th / 1.5 + y, forms::Format(P.ValueLabels[k], QStringLiteral("00000")));
        if (style.rightAxis)
            print(tw + 450, th / 1.5 + y, forms::Format(P.ValueLabels2[k], QStringLiteral("00000")));
        if (s <= 0) break;
    }
    if (style.units) {
        print(tw, 340, P.UnitLabel);
        print(place.unit2X, 340, P.UnitLabel2);
    }

    // The reduced font serves the time labels alone; the caption below goes back to the target's
    // own font.
    p.setFont(place.timeFont);
    // Must be the same step as in PlaceGridLabels, since timeX is filled only for the positions
    // that loop reached.
    const int sx = static_cast<int>(std::nearbyint(Wp / 10.0));
    k = 10;
    for (int x = 0; x <= Wp && k >= 0; x += sx, --k) {
        print(place.timeX[k], 325, P.TimeLabels[k]);
        if (sx <= 0) break;
    }
    p.setFont(target.font());
    // The target is 504 pixels = 7560 twips wide in its container.
    const double captionX = style.captionX >= 0   ? style.captionX
                            : style.captionAtLeft ? std::nearbyint(target.ScaleWidth() / 11.0) / 5.0
                                                  : std::nearbyint(target.ScaleWidth() * 15 / 11.0) / 5.0;
    print(captionX, 325 + th + 5, style.caption);
    // The painter works on the target's image, so it is ended before the picture is refreshed from
    // it.
    p.end();
    target.Refresh();
}

void FillValueLabels(std::array<QString, 11>& labels, int32_t scaleMin, int32_t span) {
    // The rounded step means the top label can differ from the scale's maximum: a span of 1001
    // from 0 gives steps of 100 and a last label of 1000. Labels are summed in 64 bits, so they
    // cannot overflow near the ends of the int32 range.
    const int32_t step = forms::CLng(span / 10.0).value_or(0);
    for (int k = 0; k < kLabelCount; ++k) labels[k] = QString::number(int64_t(scaleMin) + int64_t(k) * step);
}

ChartPanel::ChartPanel(QObject* parent) : QObject(parent) {
    Picture2 = new forms::PictureBox(kLabelPictureWidth, kLabelPictureHeight);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture1 = new forms::PictureBox(kPlotWidth, kPlotHeight, Picture2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Between the value labels, each row of labels level with its grid line.
    Picture1->move(54, 18);
    auto box = [](const char* name, const QString& text) {
        return forms::MakeEdit(QString::fromLatin1(name), text, 60);
    };
    auto button = [](const char* name, const QString& caption) {
        return forms::MakeButton(QString::fromLatin1(name), caption);
    };
    txtScale = box("txtScale", QString());
    txtScaleMin = box("txtScaleMin", QString());
    txtScale2 = box("txtScale2", QString());
    txtScaleMin2 = box("txtScaleMin2", QString());
    txtInterval = box("txtInterval", QString());
    txtInterval->setToolTip(QStringLiteral("Operator Selected time between Measurement Triggers."));
    cmdScale = button("cmdScale", QStringLiteral("Manual Re-Scale"));
    cmdAutoScale = button("cmdAutoScale", QStringLiteral("Automatic Re-Scale"));
    cmdDrawTrace = button("cmdDrawTrace", QStringLiteral("DrawTrace"));
    cmdSaveScreen = button("cmdSaveScreen", QStringLiteral("Save Screen"));
    cmdRestoreScreen = button("cmdRestoreScreen", QStringLiteral("Clear Graph"));
    cmdWaveformINit = button("cmdWaveformINit", QStringLiteral("Init Waveform"));
    chkAutoAuto = new QCheckBox(QStringLiteral("Auto-Auto"));
    chkAutoAuto->setObjectName(QStringLiteral("chkAutoAuto"));
    ShpInd3 = forms::MakeShape(QStringLiteral("ShpInd_3"));

    // Picture1 is left out because it belongs to Picture2 and goes with it.
    for (QWidget* w : std::initializer_list<QWidget*>{
             Picture2, txtScale, txtScaleMin, txtScale2, txtScaleMin2, txtInterval, cmdScale, cmdAutoScale,
             cmdDrawTrace, cmdSaveScreen, cmdRestoreScreen, cmdWaveformINit, chkAutoAuto, ShpInd3})
        controls_.emplace_back(w);

    connect(cmdScale, &QPushButton::clicked, this, [this] { cmdScale_Click(); });
    connect(cmdAutoScale, &QPushButton::clicked, this, [this] { cmdAutoScale_Click(); });
    connect(cmdDrawTrace, &QPushButton::clicked, this, [this] { cmdDrawTrace_Click(); });
    connect(cmdSaveScreen, &QPushButton::clicked, this, [this] { cmdSaveScreen_Click(); });
    connect(cmdRestoreScreen, &QPushButton::clicked, this, [this] { cmdRestoreScreen_Click(); });
    // The style is looked up at the click, not here, because setStyle can only be called once the
    // panel exists.
    connect(cmdWaveformINit, &QPushButton::clicked, this, [this] {
        if (style_.initWaveform) cmdWaveformINit_Click();
    });
    forms::OnKeyPress(txtInterval, [this](int& key) { txtInterval_KeyPress(key); });
    forms::OnLostFocus(txtInterval, [this] { txtInterval_LostFocus(); });
}

// A control deleted by its window leaves a null QPointer, and one that still has a parent will be
// deleted by that parent. Only the rest are freed here, so no control is deleted twice.
ChartPanel::~ChartPanel() {
    for (const QPointer<QWidget>& w : controls_)
        if (w && !w->parent()) delete w.data();
}

// Places the controls in a layout without a parent. Qt gives them their parent widget once the
// caller installs the layout in a window; until then they still count as unplaced for the
// destructor. Picture2 and txtInterval are not in the grid and need a place of their own.
QGridLayout* ChartPanel::ScaleGrid() {
    auto* g = new QGridLayout;
    g->addWidget(forms::MakeLabel({}, QStringLiteral("Scale Max")), 0, 0);
    g->addWidget(txtScale, 0, 1);
    g->addWidget(forms::MakeLabel({}, QStringLiteral("Scale Min")), 1, 0);
    g->addWidget(txtScaleMin, 1, 1);
    g->addWidget(txtScale2, 0, 2);
    g->addWidget(txtScaleMin2, 1, 2);
    g->addWidget(cmdScale, 0, 3);
    g->addWidget(cmdAutoScale, 1, 3);
    g->addWidget(chkAutoAuto, 0, 4);
    g->addWidget(ShpInd3, 1, 4);
    g->addWidget(cmdSaveScreen, 0, 5);
    g->addWidget(cmdRestoreScreen, 1, 5);
    g->addWidget(cmdDrawTrace, 0, 6);
    g->addWidget(cmdWaveformINit, 1, 6);
    return g;
}

void ChartPanel::cmdScale_Click() {
    PanelStateRec& P = PanelState();
    plot::WaveformState& w = plot::Waveform();
    const std::optional<ChartScale> scale = ScaleFromBoxes(*txtScale, txtScaleMin, ScaleRule{});
    if (!scale) return;
    w.ScaleMax = scale->max;
    w.ScaleMin = scale->min;
    // May be negative, since the default rule accepts a bottom above the top: boxes of 100 and 500
    // give 101 - 500 = -399, and the labels then fall from 500 to 100 in steps of 40.
    w.ScaleSpan = w.ScaleMax - w.ScaleMin;
    if (style_.manualYields) Messages();
    FillValueLabels(P.ValueLabels, w.ScaleMin, w.ScaleSpan);
    // In LuxMode the right axis keeps its own labels.
    if (style_.manualSetsRightLabels && !P.LuxMode) P.ValueLabels2 = P.ValueLabels;
    DrawGridLabels2(*Picture2, *Picture1);
    plot::RestorePlotBackground(*Picture1);
    if (style_.manualYields) Messages();
}

void ChartPanel::cmdAutoScale_Click() {
    PanelStateRec& P = PanelState();
    plot::WaveformState& w = plot::Waveform();
    if (P.SampleCount > 5) {
        if (style_.autoLamp) {
            ShpInd3->setVisible(true);
            Paint(ShpInd3, ColorGood());
        }
        Messages();
        P.UnitLabel = P.UnitLabel2 = QStringLiteral("Scaled");
        if (P.SampleBuf[P.SampleCount - 1] != 0) {
            double peak = -99999;
            const int last = std::min(P.SampleCount, kSampleLast);
            for (int i = 1; i <= last; ++i)
                if (P.SampleBuf[i] > peak) peak = P.SampleBuf[i];
            // Leaves 15 percent of headroom above the peak: 2010 becomes 2311, and the offset of 1
            // below makes ScaleMax 2312.
            txtScale->setText(forms::Str(static_cast<int64_t>(std::floor(peak * 1.15))));
            Messages();
            w.ScaleMin = 0;
            // Read back from the box after the yield, so box and scale agree; if the text does not
            // fit, the old maximum stays.
            w.ScaleMax = boxLong(txtScale, 1, w.ScaleMax);
            // Scheme 1 needs room below zero. With 2311 in the box the minimum is -2311 in the
            // symmetric style and -100 otherwise.
            if (P.ProxMode && P.ProxScheme == 1)
                w.ScaleMin = style_.autoSymmetricSigned ? -boxLong(txtScale, 0, w.ScaleMax) : -100;
            txtScaleMin->setText(QString::number(w.ScaleMin));
            if (style_.autoStopYields == 0) lnk::Shared().CollectRunning = false;
            // For a minimum of 0 or -100 this equals maximum minus minimum: 2312 and -100 give
            // 2412.
            w.ScaleSpan = w.ScaleMax + std::abs(w.ScaleMin);
            Messages();
            FillValueLabels(P.ValueLabels, w.ScaleMin, w.ScaleSpan);
            P.ValueLabels2 = P.ValueLabels;
            DrawGridLabels2(*Picture2, *Picture1);
            if (style_.autoStopYields > 0) {
                lnk::Shared().CollectRunning = false;
                Messages(style_.autoStopYields);
            }
            if (style_.autoResetsTrace)
                for (int i = 0; i <= plot::kNewestColumn; ++i) w.PlotTrace[i] = 1;
            plot::RestorePlotBackground(*Picture1);
            if (host_.collect) host_.collect();
        }
    }
    // Stands outside the sample tests, so the lamp also goes off when there were too few samples
    // or the last one was 0.
    if (style_.autoLamp) ShpInd3->setVisible(false);
    Messages();
}

void ChartPanel::cmdWaveformINit_Click() {
    DrawGrid(*Picture1);
    DrawGridLabels2(*Picture2, *Picture1);
    // Saved last, so that later restores bring back the chart with its fresh grid.
    plot::SavePlotBackground(*Picture1);
}

void ChartPanel::relabelTime(int32_t intervalMs) {
    PanelStateRec& P = PanelState();
    lnk::Shared().CollectRunning = false;
    Messages();
    P.TimeLabels[0] = QStringLiteral("0.00");
    // The axis spans 400 samples: an interval of 50 ms gives 2.00 for k = 1 and 20.00 for k = 10.
    for (int k = 1; k <= 10; ++k)
        P.TimeLabels[k] = forms::Format(intervalMs / 1000.0 * 400 * k / 10, QStringLiteral("##.00"));
    DrawGridLabels2(*Picture2, *Picture1);
    plot::WaveformState& w = plot::Waveform();
    for (int i = 0; i <= plot::kNewestColumn; ++i) w.PlotTrace[i] = 1;
    plot::RestorePlotBackground(*Picture1);
}

void ChartPanel::txtInterval_KeyPress(int& keyAscii) {
    if (keyAscii != 13) return;
    PanelStateRec& P = PanelState();
    P.SampleIntervalMs = boxLong(txtInterval, 0, P.SampleIntervalMs);
    relabelTime(P.SampleIntervalMs);
    Messages();
    if (host_.collect) host_.collect();
}

void ChartPanel::txtInterval_LostFocus() {
    // Losing the focus only relabels the axis with the box's number; SampleIntervalMs itself is
    // stored by the Enter key.
    IntervalBoxLeft(host_.status,
                    [this] { relabelTime(boxLong(txtInterval, 0, PanelState().SampleIntervalMs)); });
}

void ChartPanel::cmdDrawTrace_Click() {
    plot::WaveformState& w = plot::Waveform();
    // Row 1 is the top. The steps below cover columns 0 to 399, so the few columns after them stay
    // there.
    w.PlotTrace.fill(1);
    for (int s = 1; s <= 8; ++s) {
        // Rows count downwards, so higher steps get smaller rows: step 1 lies at 273.6, rounded to
        // 274, and step 8 at 60.8, rounded to 61.
        const int32_t row = std::max<int32_t>(1, forms::CLng(304 - (100.0 * s) * 304 / 1000).value_or(1));
        for (int c = 50 * (s - 1); c <= 50 * (s - 1) + 49; ++c) w.PlotTrace[c] = row;
    }
    plot::DrawStoredTrace(*Picture1, w.PlotTrace);
}

void ChartPanel::cmdSaveScreen_Click() {
    cmdSaveScreen->setVisible(false);
    plot::SavePlotBackground(*Picture1);
    cmdSaveScreen->setVisible(true);
}

void ChartPanel::cmdRestoreScreen_Click() {
    // The run is stopped and the collect button disabled before the long yield, so a pass under
    // way can finish and no new one is started from that button. The background is restored only
    // after that, and the button comes back last.
    lnk::Shared().CollectRunning = false;
    if (host_.cmdCollectData) host_.cmdCollectData->setEnabled(false);
    if (host_.cmdStopData) host_.cmdStopData->setVisible(false);
    Messages(2000);
    platform::Sleep(100);
    cmdRestoreScreen->setVisible(false);
    plot::RestorePlotBackground(*Picture1);
    cmdRestoreScreen->setVisible(true);
    if (host_.cmdCollectData) host_.cmdCollectData->setEnabled(true);
}

QString TimeLabel(int32_t intervalMs, int k) {
    if (k == 0) return QStringLiteral("0.00");
    return forms::Format(intervalMs / 1000.0 * 400 * k / 10, QStringLiteral("##.00"));
}

// Takes an interval it does not use, which gives it the same signature as TimeLabel.
QString SampleLabel(int32_t, int k) {
    return QString::number(40 * k);
}

void FillTriggerDelayList(QComboBox& list) {
    // Clearing, filling and selecting would each emit signals; the blocker holds them back until
    // the function returns. Position 8 is the entry "40", as the values go up by 5.
    const QSignalBlocker quiet(&list);
    list.clear();
    for (int v = 0; v <= 500; v += 5) list.addItem(QString::number(v));
    list.setCurrentIndex(8);
}

}  // namespace panels
