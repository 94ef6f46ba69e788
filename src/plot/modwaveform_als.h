// ModWaveform_ALS: the strip chart every sensor window draws into its 404 x 304 picture.
// The newest sample enters at the right edge (PlotTrace[403]) and each ScrollTrace moves the
// trace one column to the left, repairing the background under the old trace as it goes.
// The chart state is one copy for the whole program, shared by all sensor windows.
#pragma once

#include <QRgb>
#include <array>
#include <cstdint>
#include <span>

namespace forms {
class PictureBox;
}

namespace plot {

// Index of the column that receives the newest sample; it is never drawn itself.
inline constexpr int kNewestColumn = 403;
inline constexpr int kTraceLength = 411;  // PlotTrace(0..410)

// What a pixel outside the picture reads as; stored for the row below the picture.
inline constexpr QRgb kInvalidColor = 0xFFFFFFFFu;

struct Rgb {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
};

// The saved empty chart: colour of every pixel (x 0..404, y 0..404), in the picture's own
// 0xAARRGGBB form. Held twice, row by row for clearing the whole chart and column by column
// for the scroll's repairs, which run down the columns.
class PlotBackgroundStore {
public:
    static constexpr int kSize = 405;
    PlotBackgroundStore() { Clear(); }
    QRgb At(int x, int y) const { return rows_[Index(y, x)]; }
    void Set(int x, int y, QRgb v) {
        rows_[Index(y, x)] = v;
        columns_[Index(x, y)] = v;
        alikeKnown_ = false;
    }
    const QRgb* Row(int y) const { return rows_.data() + Index(y, 0); }
    // The first row holding exactly the same colours as row y. A grid has only a few different
    // rows, so reading those instead keeps what a scroll reads of the background in the cache.
    // Valid after IndexAlikeRows, until the next Set or Clear.
    const QRgb* AlikeRow(int y) const { return Row(alike_[y]); }
    void IndexAlikeRows();
    const QRgb* Column(int x) const { return columns_.data() + Index(x, 0); }
    // Black everywhere, as before anything was saved.
    void Clear() {
        rows_.fill(0xFF000000u);
        columns_.fill(0xFF000000u);
        holdsInvalid_.fill(false);
        alikeKnown_ = false;
    }
    // A row saved from below the picture holds kInvalidColor, which a restore leaves out.
    bool RowHoldsInvalid(int y) const { return holdsInvalid_[y]; }
    void SetRowHoldsInvalid(int y, bool v) { holdsInvalid_[y] = v; }

private:
    static size_t Index(int major, int minor) { return static_cast<size_t>(major) * kSize + minor; }
    std::array<QRgb, kSize * kSize> rows_;
    std::array<QRgb, kSize * kSize> columns_;
    std::array<bool, kSize> holdsInvalid_;
    std::array<int16_t, kSize> alike_{};
    bool alikeKnown_ = false;
};

struct WaveformState {
    // Row of the trace point per column; the caller puts the newest sample into [403].
    std::array<int32_t, kTraceLength> PlotTrace{};
    PlotBackgroundStore PlotBackground;
    int32_t ScaleMax = 0;
    int32_t ScaleMin = 0;
    int32_t ScaleSpan = 0;
    // Leftmost column ScrollTrace redraws (403 at a collection start, down to 1).
    int32_t TraceStartCol = 0;
    Rgb TraceColor;
};

// The one chart state of the program.
WaveformState& Waveform();
// Back to program start: trace, scale and start column 0, trace colour black, background black.
void ResetWaveform();

// Remembers every pixel of the picture (grid included) as the chart background.
void SavePlotBackground(forms::PictureBox& pic);
// Puts the saved background back over the whole picture, removing the trace; refreshes once.
void RestorePlotBackground(forms::PictureBox& pic);
// Moves the trace one column to the left over the columns startCol-1 .. 402, drawing each
// column's three-pixel point and its join to the next column in TraceColor; refreshes once.
void ScrollTrace(forms::PictureBox& pic, int32_t startCol);

// How ScrollTrace writes the blocks of columns that change densely: row by row in the widest
// vectors the processor has (Best, chosen at run time), or in a named way, which tests and
// benchmarks set to hold every way to the same pixels. Every way draws the same picture.
enum class SweepPath { Best, Wide512, Wide256, ByColumn };
// Whether this processor and build can run the path.
bool SweepPathRuns(SweepPath p);
// A path this processor cannot run leaves Best in place.
void SetSweepPath(SweepPath p);
// Draws the points of a stored trace (one row per column) in pure red, no joins.
void DrawStoredTrace(forms::PictureBox& pic, std::span<const int32_t> values);

}  // namespace plot
