// The strip chart of a sensor window and what the window does around it: the grid, the axis
// labels, the manual and automatic re-scale, the sample-interval box that relabels the time
// axis, the test staircase, and saving and clearing the chart background. The multi-function and
// light-and-proximity windows build one ChartPanel and place its controls in their own frames;
// the windows on the light-only design have theirs from LightChartWindow.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "platform/forms/picturebox.h"
#include "platform/forms/shape.h"
#include "platform/forms/widgets.h"

namespace panels {

inline constexpr int kPlotWidth = 404;
inline constexpr int kPlotHeight = 304;
inline constexpr int kLabelPictureWidth = 504;
inline constexpr int kLabelPictureHeight = 360;

// The grid: vertical lines every tenth of the width over the whole height, horizontal lines
// every tenth of the height counted from the bottom row (none along the top or left edge).
void DrawGrid(forms::PictureBox& pic);
// The trace back to the top row (columns 0..403) and the chart to its saved background.
void ClearTrace(forms::PictureBox& chart);
// The interval box's relabelling: a running collection stopped, the time labels of the
// interval, the labels drawn (drawLabels), the trace cleared, one yield before and after.
// A design without the last yield passes yieldAfter false.
void RelabelTimeAxis(int32_t intervalMs, const std::function<void()>& drawLabels, forms::PictureBox& chart,
                     bool yieldAfter = true);
// The interval box has lost the focus: `relabel` stops a running collection, and the status
// line then shows the run halted, as after Stop.
void IntervalBoxLeft(QLabel* status, const std::function<void()>& relabel);
// Automatic re-scale's test: more than 15 samples stored, and the last stored count above 0
// and below `below`.
bool AutoScaleApplies(int32_t below);
// The interval box's number, or SampleIntervalMs while it holds none.
int32_t IntervalInBox(const forms::TextBox& box);
// Enter (13) in the interval box: SampleIntervalMs from the box, the time axis relabelled with
// it, then the collection restarted. Any other key does nothing.
void IntervalBoxEnter(int keyAscii, const forms::TextBox& box, const std::function<void(int32_t)>& relabel,
                      const std::function<void()>& restart);
// Every axis label on target, placed after the size of pic: ValueLabels and ValueLabels2 up the
// left and right, the units under them, TimeLabels along the bottom with the largest time at
// the left, and the caption under the graph.
void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic);
// What a family's chart labels show beyond the left value axis and the time axis.
struct GridLabelStyle {
    bool rightAxis = true;  // ValueLabels2 up the right
    bool units = true;      // UnitLabel and UnitLabel2 under the value axes
    QString caption = QStringLiteral("                     Total 400 Samples");
    double captionX = -1;  // below 0: a fifth of the target's width in twips over 11
    // The light-only windows print the caption near the left edge (a fifth of the target's
    // width over 11), each at the same place.
    bool captionAtLeft = false;
};
void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic, const GridLabelStyle& style);

// Where DrawGridLabels2 prints the time labels and the right-hand unit, so that each shows
// whole inside the picture: a unit that would run past the right edge moves left until it
// ends there, and time labels wider than their grid step get a smaller font.
struct GridLabelPlacement {
    QFont timeFont;
    std::array<int, 11> timeX{};  // left edge of TimeLabels(k)
    int unit2X = 0;
};
GridLabelPlacement PlaceGridLabels(const QFont& font, const std::array<QString, 11>& timeLabels,
                                   const QString& unit2, int targetWidth, int plotWidth);

// What "Manual Re-Scale" takes from the boxes: the chart's top (Scale Max's number plus the
// window's offset) and bottom (Scale Min's number; 0 where the window has no Scale Min box).
struct ChartScale {
    int32_t max = 0;
    int32_t min = 0;
};
struct ScaleRule {
    double offset = 1;         // added to Scale Max's number
    bool negativeSpan = true;  // a bottom above the top draws the chart upside down
};
// The scale of the boxes, or nullopt once a message has told the user why it gives the chart no
// span: a box without a number (letters, empty) or with one too large, a top equal to the
// bottom, or a top below it where the chart is never drawn upside down.
std::optional<ChartScale> ScaleFromBoxes(const forms::TextBox& maxBox, const forms::TextBox* minBox,
                                         const ScaleRule& rule);

// labels(k) = scaleMin + k x step for k = 0..10, step = span / 10 rounded (halves to even), as
// whole numbers without a blank.
void FillValueLabels(std::array<QString, 11>& labels, int32_t scaleMin, int32_t span);

// TimeLabels(k) of a sample interval: "0.00", then interval / 1000 x 400 x k / 10 as "##.00".
QString TimeLabel(int32_t intervalMs, int k);
// TimeLabels(k) counted in samples, whatever the interval: 0, 40, ..., 400.
QString SampleLabel(int32_t intervalMs, int k);

// The trigger-to-read delay list of the light-only windows: "0", "5", ... "500", position 8
// selected, filled without running a handler.
void FillTriggerDelayList(QComboBox& list);
// How a design's scale handlers differ from the multi-function ones (the defaults).
struct ChartStyle {
    // Manual re-scale: the right labels follow the left ones outside light operations, and the
    // handler yields after the span and at its end.
    bool manualSetsRightLabels = true;
    bool manualYields = true;
    // Automatic re-scale: ShpInd(3) shows while it works; the run is stopped before the new span
    // (0) or, after the labels, with this many yields (a stopped pass then ends before the
    // restart); the trace is reset with the background.
    bool autoLamp = true;
    int autoStopYields = 0;
    bool autoResetsTrace = true;
    // Scheme-1 proximity: the automatic minimum mirrors the new maximum instead of -100.
    bool autoSymmetricSigned = false;
    // "Init Waveform" redraws the grid and the labels and keeps them as the background.
    bool initWaveform = false;
};

class ChartPanel : public QObject {
    Q_OBJECT
public:
    // What the chart handlers need of their window: the loop's start and its two buttons.
    struct Host {
        std::function<void()> collect;  // cmdCollectData_Click
        QPushButton* cmdCollectData = nullptr;
        QPushButton* cmdStopData = nullptr;
        QLabel* status = nullptr;  // Label18
    };

    explicit ChartPanel(QObject* parent = nullptr);
    // Frees the controls no window took into its layout.
    ~ChartPanel() override;
    void setHost(Host host) { host_ = std::move(host); }
    void setStyle(const ChartStyle& style) { style_ = style; }

    // Picture2 (504 x 360, the axis labels) holds Picture1 (404 x 304, the chart).
    forms::PictureBox* Picture2 = nullptr;
    forms::PictureBox* Picture1 = nullptr;
    forms::TextBox* txtScale = nullptr;
    forms::TextBox* txtScaleMin = nullptr;
    forms::TextBox* txtScale2 = nullptr;
    forms::TextBox* txtScaleMin2 = nullptr;
    forms::TextBox* txtInterval = nullptr;
    QPushButton* cmdScale = nullptr;
    QPushButton* cmdAutoScale = nullptr;
    QPushButton* cmdDrawTrace = nullptr;
    QPushButton* cmdSaveScreen = nullptr;
    QPushButton* cmdRestoreScreen = nullptr;
    QPushButton* cmdWaveformINit = nullptr;  // a handler only where the style has one
    QCheckBox* chkAutoAuto = nullptr;
    forms::Shape* ShpInd3 = nullptr;  // ShpInd(3): the automatic re-scale at work

    // The scale boxes and the chart's buttons in their grid: Scale Max and Min with their boxes,
    // the right scale box, the re-scale buttons, Auto-Auto, and the screen and test buttons.
    QGridLayout* ScaleGrid();

    void cmdScale_Click();
    void cmdAutoScale_Click();
    void txtInterval_KeyPress(int& keyAscii);
    void txtInterval_LostFocus();
    void cmdDrawTrace_Click();
    void cmdSaveScreen_Click();
    void cmdRestoreScreen_Click();
    void cmdWaveformINit_Click();

private:
    // Steps shared by the Enter key and the focus loss: stop, relabel the time axis, clear.
    void relabelTime(int32_t intervalMs);

    Host host_;
    ChartStyle style_;
    std::vector<QPointer<QWidget>> controls_;
};

}  // namespace panels
