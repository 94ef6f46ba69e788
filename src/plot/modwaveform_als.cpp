#include "plot/modwaveform_als.h"

#include <QRect>
#include <algorithm>
#include <array>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/forms/picturebox.h"
#include "plot/image_access.h"

namespace plot {

namespace {

WaveformState gState;

constexpr int kLastColumn = kNewestColumn - 1;  // 402: the column that shows the newest sample

// Above every row: the lower end of an empty union of runs.
constexpr int32_t kNoRow = 1 << 20;

// Columns handled together when a stretch of the chart changes densely: one 64-byte line of a row.
constexpr int kBlock = 16;

// Four lanes at a time; plain GCC/Clang vectors, so this compiles to SIMD on any target.
using V4 = uint32_t __attribute__((vector_size(16)));
using V4s = int32_t __attribute__((vector_size(16)));

inline V4s Splat(int v) {
    return V4s{v, v, v, v};
}
inline V4s Min(V4s a, V4s b) {
    return a < b ? a : b;
}
inline V4s Max(V4s a, V4s b) {
    return a > b ? a : b;
}
template <class T>
inline T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
inline void Store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Working memory of ScrollTrace, kept between calls so a scroll allocates nothing. Per column
// x: the rows [tLo, tHi] that end in the trace colour and [rLo, rHi] that get the background
// back (the trace wins where both hold); a run is empty when lo > hi.
struct ScrollScratch {
    static constexpr int kColumns = kNewestColumn + kBlock;  // room for a whole block at the end
    alignas(64) int32_t old[kTraceLength + 5];               // the trace as it stood before the scroll
    alignas(64) int32_t tLo[kColumns], tHi[kColumns], rLo[kColumns], rHi[kColumns];
    // Pixels each column would write one by one, and the rows it changes at most (uLo > uHi:
    // none).
    alignas(64) int32_t count[kColumns], uLo[kColumns], uHi[kColumns];

    // What the last scroll left in its picture: the rows of each column that hold the trace
    // colour. Valid only while the image is exactly as that scroll left it (the same cache key,
    // which Qt changes whenever anyone writes to the image) and the colour is the same; a
    // collection's next scroll then skips rewriting what already shows the trace.
    int32_t dLo[kColumns], dHi[kColumns];
    qint64 drawnKey = 0;
    QRgb drawnColor = 0;
    bool drawnValid = false;

    void ForgetDrawn() {
        std::fill(std::begin(dLo), std::end(dLo), 1);
        std::fill(std::begin(dHi), std::end(dHi), 0);
        drawnValid = false;
    }
    // Columns past the last drawn one: empty runs, so a block reaching over them leaves them be.
    void ClearFrom(int x) {
        for (int32_t* a : {tLo, rLo}) std::fill(a + x, a + kColumns, 1);
        for (int32_t* a : {tHi, rHi, count}) std::fill(a + x, a + kColumns, 0);
        std::fill(uLo + x, uLo + kColumns, kNoRow);
        std::fill(uHi + x, uHi + kColumns, -1);
    }
};

ScrollScratch& Scratch() {
    static ScrollScratch s;
    static const bool ready = (s.ForgetDrawn(), true);
    (void)ready;
    return s;
}

// Writes the columns first..last one column at a time: in each, the repaired rows outside the
// trace get the background and the trace rows not known to show the trace already get the
// colour. Where four neighbouring columns share trace rows (long joins over a picture drawn by
// someone else), those rows are written four pixels at a time.
void WriteByColumn(QRgb* base, qsizetype stride, const ScrollScratch& s, const PlotBackgroundStore& bg,
                   int first, int last, QRgb color, bool reuse) {
    const V4 color4 = {color, color, color, color};
    auto fill = [&](int x, int lo, int hi) {
        QRgb* p = base + lo * stride + x;
        for (int y = lo; y <= hi; ++y, p += stride) *p = color;
    };
    auto repair = [&](int x, int lo, int hi) {
        QRgb* p = base + lo * stride + x;
        const QRgb* b = bg.Column(x) + lo;
        for (int y = lo; y <= hi; ++y, p += stride) *p = *b++;
    };
    // One column; rows knownLo..knownHi already show the trace.
    auto column = [&](int x, int knownLo, int knownHi) {
        const int tLo = s.tLo[x], tHi = s.tHi[x], rLo = s.rLo[x], rHi = s.rHi[x];
        if (rLo <= rHi) {
            if (tLo > tHi) {
                repair(x, rLo, rHi);
            } else {
                if (rLo < tLo) repair(x, rLo, std::min(rHi, tLo - 1));
                if (rHi > tHi) repair(x, std::max(rLo, tHi + 1), rHi);
            }
        }
        if (tLo > tHi) return;
        if (knownLo > knownHi) {
            fill(x, tLo, tHi);
        } else {
            if (tLo < knownLo) fill(x, tLo, std::min(tHi, knownLo - 1));
            if (tHi > knownHi) fill(x, std::max(tLo, knownHi + 1), tHi);
        }
    };
    int x = first;
    if (reuse) {
        for (; x <= last; ++x) column(x, s.dLo[x], s.dHi[x]);
        return;
    }
    for (; x + 3 <= last; x += 4) {
        const int lo = std::max({s.tLo[x], s.tLo[x + 1], s.tLo[x + 2], s.tLo[x + 3]});
        const int hi = std::min({s.tHi[x], s.tHi[x + 1], s.tHi[x + 2], s.tHi[x + 3]});
        if (hi - lo < 3) {
            for (int k = 0; k < 4; ++k) column(x + k, 1, 0);
            continue;
        }
        QRgb* p = base + lo * stride + x;
        for (int y = lo; y <= hi; ++y, p += stride) Store(p, color4);
        for (int k = 0; k < 4; ++k) column(x + k, lo, hi);
    }
    for (; x <= last; ++x) column(x, 1, 0);
}

#if defined(__GNUC__)
#define PLOT_HAVE_SWEEP 1
// A block of kBlock columns written row by row over the rows lo..hi: each pixel becomes the
// colour inside its column's trace run, the background inside its repair run and stays as it
// is elsewhere. Down a column every pixel is a row apart, so one column at a time costs a store
// per pixel; along a row the block is one 64-byte line, read and written whole. The background
// comes from the first row alike, which the grid's few kinds of row keep in the cache.
using SweepFn = void (*)(QRgb* dst, qsizetype stride, const PlotBackgroundStore& bg, int x,
                         const int32_t* tLo, const int32_t* tHi, const int32_t* rLo, const int32_t* rHi,
                         int lo, int hi, QRgb color);

#if defined(__x86_64__)
// The 512-bit vector unit's masked loads and blends.
__attribute__((target("avx512f"))) void SweepBlock512(QRgb* dst, qsizetype stride,
                                                      const PlotBackgroundStore& bg, int x,
                                                      const int32_t* tLo, const int32_t* tHi,
                                                      const int32_t* rLo, const int32_t* rHi, int lo, int hi,
                                                      QRgb color) {
    static_assert(kBlock == 16);
    const __m512i tl = _mm512_loadu_si512(tLo), th = _mm512_loadu_si512(tHi);
    const __m512i rl = _mm512_loadu_si512(rLo), rh = _mm512_loadu_si512(rHi);
    const __m512i c = _mm512_set1_epi32(static_cast<int>(color));
    const __m512i one = _mm512_set1_epi32(1);
    __m512i yv = _mm512_set1_epi32(lo);
    dst += lo * stride + x;
    for (int y = lo; y <= hi; ++y, dst += stride) {
        const __mmask16 inTrace = _mm512_mask_cmple_epi32_mask(_mm512_cmpge_epi32_mask(yv, tl), yv, th);
        const __mmask16 inRepair = _mm512_mask_cmple_epi32_mask(_mm512_cmpge_epi32_mask(yv, rl), yv, rh);
        const __m512i back = _mm512_mask_loadu_epi32(_mm512_loadu_si512(dst), inRepair, bg.AlikeRow(y) + x);
        _mm512_storeu_si512(dst, _mm512_mask_blend_epi32(inTrace, back, c));
        yv = _mm512_add_epi32(yv, one);
    }
}
#endif

#if defined(__x86_64__)
// The same sweep in 256-bit vectors: the block is two registers wide. The row number is the same
// in every lane, so a lane lies outside a run where the run starts below the row or ends above it.
__attribute__((target("avx2"))) void SweepBlock256(QRgb* dst, qsizetype stride, const PlotBackgroundStore& bg,
                                                   int x, const int32_t* tLo, const int32_t* tHi,
                                                   const int32_t* rLo, const int32_t* rHi, int lo, int hi,
                                                   QRgb color) {
    static_assert(kBlock == 16);
#define PLOT_LOAD256(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
    const __m256i tl[2] = {PLOT_LOAD256(tLo), PLOT_LOAD256(tLo + 8)},
                  th[2] = {PLOT_LOAD256(tHi), PLOT_LOAD256(tHi + 8)};
    const __m256i rl[2] = {PLOT_LOAD256(rLo), PLOT_LOAD256(rLo + 8)},
                  rh[2] = {PLOT_LOAD256(rHi), PLOT_LOAD256(rHi + 8)};
    const __m256i c = _mm256_set1_epi32(static_cast<int>(color));
    dst += lo * stride + x;
    for (int y = lo; y <= hi; ++y, dst += stride) {
        const __m256i yv = _mm256_set1_epi32(y);
        const QRgb* back = bg.AlikeRow(y) + x;
        for (int h = 0; h < 2; ++h) {
            __m256i* p = reinterpret_cast<__m256i*>(dst + 8 * h);
            const __m256i outTrace =
                _mm256_or_si256(_mm256_cmpgt_epi32(tl[h], yv), _mm256_cmpgt_epi32(yv, th[h]));
            const __m256i outRepair =
                _mm256_or_si256(_mm256_cmpgt_epi32(rl[h], yv), _mm256_cmpgt_epi32(yv, rh[h]));
            const __m256i kept =
                _mm256_blendv_epi8(PLOT_LOAD256(back + 8 * h), _mm256_loadu_si256(p), outRepair);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(c, kept, outTrace));
        }
    }
#undef PLOT_LOAD256
}
#endif

bool PathRuns(SweepPath p) {
    switch (p) {
        case SweepPath::Best:
        case SweepPath::ByColumn:
            return true;
#if defined(__x86_64__)
        case SweepPath::Wide512:
            return __builtin_cpu_supports("avx512f");
        case SweepPath::Wide256:
            return __builtin_cpu_supports("avx2");
#else
        case SweepPath::Wide512:
        case SweepPath::Wide256:
            return false;
#endif
    }
    return false;
}

SweepPath BestPath() {
    for (SweepPath p : {SweepPath::Wide512, SweepPath::Wide256})
        if (PathRuns(p)) return p;
    // Narrower vectors cost more per row than writing the few changed pixels down each column.
    return SweepPath::ByColumn;
}

SweepPath gPath = SweepPath::Best;

// The sweep of the active path; nullptr writes every block a column at a time.
SweepFn ActiveSweep() {
    static const SweepPath best = BestPath();
    switch (gPath == SweepPath::Best ? best : gPath) {
#if defined(__x86_64__)
        case SweepPath::Wide512:
            return &SweepBlock512;
        case SweepPath::Wide256:
            return &SweepBlock256;
#endif
        default:
            return nullptr;
    }
}
#endif

// One row of a block costs about as much as this many pixels written one by one.
constexpr int kRowCost = 2;

// Writes the columns first..last, each block of columns the cheaper way: one column at a time
// where few pixels change (a smooth trace scrolled over its own last drawing), row by row where
// most do (noise, long joins, a picture drawn on since the last scroll).
// What it wrote goes into drawn: one rectangle per few blocks, since a region of many uneven
// rectangles costs more to build than the pixels it spares the repaint.
constexpr int kStripColumns = 7 * kBlock;
using DrawnStrips = std::array<QRect, ScrollScratch::kColumns / kStripColumns + 1>;

void WriteColumns(QImage& img, const ScrollScratch& s, const PlotBackgroundStore& bg, int first, int last,
                  QRgb color, bool reuse, DrawnStrips& drawn) {
    QRgb* base = reinterpret_cast<QRgb*>(img.bits());
    const qsizetype stride = img.bytesPerLine() / qsizetype(sizeof(QRgb));
    // A block's row reads the background's rows, which end at PlotBackgroundStore::kSize.
    const int sweepRows = std::min(img.height(), PlotBackgroundStore::kSize);
    const int sweepWidth = std::min(img.width(), PlotBackgroundStore::kSize);
    struct Sweep {
        int x, lo, hi;
    };
    Sweep sweeps[ScrollScratch::kColumns / kBlock + 1];
#ifdef PLOT_HAVE_SWEEP
    const SweepFn sweep = ActiveSweep();
#endif
    int sweepCount = 0, sweepLo = sweepRows, sweepHi = -1;
    for (int x = first; x <= last; x += kBlock) {
        const int end = std::min(x + kBlock - 1, last);
        V4s lo4 = Load<V4s>(s.uLo + x), hi4 = Load<V4s>(s.uHi + x), n4 = Load<V4s>(s.count + x);
        for (int q = 4; q < kBlock; q += 4) {
            lo4 = Min(lo4, Load<V4s>(s.uLo + x + q));
            hi4 = Max(hi4, Load<V4s>(s.uHi + x + q));
            n4 += Load<V4s>(s.count + x + q);
        }
        const int lo = std::min({lo4[0], lo4[1], lo4[2], lo4[3]});
        const int hi = std::max({hi4[0], hi4[1], hi4[2], hi4[3]});
        const int pixels = n4[0] + n4[1] + n4[2] + n4[3];
        if (pixels == 0) continue;
        QRect& strip = drawn[x / kStripColumns];
        strip |= QRect(x, lo, end - x + 1, hi - lo + 1);
#ifdef PLOT_HAVE_SWEEP
        if (sweep && x + kBlock <= sweepWidth && hi < sweepRows && (hi - lo + 1) * kRowCost < pixels) {
            sweeps[sweepCount++] = {x, lo, hi};
            sweepLo = std::min(sweepLo, lo);
            sweepHi = std::max(sweepHi, hi);
            continue;
        }
#endif
        WriteByColumn(base, stride, s, bg, x, end, color, reuse);
    }
#ifdef PLOT_HAVE_SWEEP
    // The swept blocks a band of rows at a time, left to right: the band's rows stay in the cache
    // and each row is read and written in address order.
    constexpr int kBand = 16;
    for (int band = sweepLo; band <= sweepHi; band += kBand) {
        const int bandEnd = std::min(band + kBand - 1, sweepHi);
        for (int i = 0; i < sweepCount; ++i) {
            const Sweep& w = sweeps[i];
            const int lo = std::max(w.lo, band), hi = std::min(w.hi, bandEnd);
            if (lo <= hi)
                sweep(base, stride, bg, w.x, s.tLo + w.x, s.tHi + w.x, s.rLo + w.x, s.rHi + w.x, lo, hi,
                      color);
        }
    }
#endif
}

}  // namespace

bool SweepPathRuns(SweepPath p) {
#ifdef PLOT_HAVE_SWEEP
    return PathRuns(p);
#else
    return p == SweepPath::Best || p == SweepPath::ByColumn;
#endif
}

void SetSweepPath(SweepPath p) {
#ifdef PLOT_HAVE_SWEEP
    gPath = SweepPathRuns(p) ? p : SweepPath::Best;
#else
    (void)p;
#endif
}

void PlotBackgroundStore::IndexAlikeRows() {
    if (alikeKnown_) return;
    // Rows are compared in full only where their hashes agree.
    std::array<uint64_t, kSize> hash;
    int distinct[kSize];
    int distinctCount = 0;
    for (int y = 0; y < kSize; ++y) {
        uint64_t h = 1469598103934665603ull;
        for (const QRgb* p = Row(y); p != Row(y) + kSize; ++p) h = (h ^ *p) * 1099511628211ull;
        hash[y] = h;
        alike_[y] = static_cast<int16_t>(y);
        for (int i = 0; i < distinctCount; ++i) {
            const int d = distinct[i];
            if (hash[d] == h && std::memcmp(Row(d), Row(y), kSize * sizeof(QRgb)) == 0) {
                alike_[y] = static_cast<int16_t>(d);
                break;
            }
        }
        if (alike_[y] == y) distinct[distinctCount++] = y;
    }
    alikeKnown_ = true;
}

WaveformState& Waveform() {
    return gState;
}

void ResetWaveform() {
    // Field by field: the state is large and must not pass through a temporary on the stack.
    gState.PlotTrace.fill(0);
    gState.PlotBackground.Clear();
    gState.ScaleMax = 0;
    gState.ScaleMin = 0;
    gState.ScaleSpan = 0;
    gState.TraceStartCol = 0;
    gState.TraceColor = Rgb{};
}

void SavePlotBackground(forms::PictureBox& pic) {
    QImage& img = pic.Image();
    if (!detail::Prepare32(img)) return;
    PlotBackgroundStore& bg = gState.PlotBackground;
    constexpr int kSize = PlotBackgroundStore::kSize;
    const int w = std::min(pic.ScaleWidth(), kSize);
    const int h = pic.ScaleHeight();
    // Rows 0..h: the last one lies below the picture and reads as invalid.
    for (int y = 0; y <= h && y < kSize; ++y) {
        const QRgb* src = y < h ? reinterpret_cast<const QRgb*>(img.constScanLine(y)) : nullptr;
        for (int x = 0; x < w; ++x) bg.Set(x, y, src ? src[x] : kInvalidColor);
        bg.SetRowHoldsInvalid(y, src == nullptr);
    }
}

void RestorePlotBackground(forms::PictureBox& pic) {
    QImage& img = pic.Image();
    if (detail::Prepare32(img)) {
        const PlotBackgroundStore& bg = gState.PlotBackground;
        constexpr int kSize = PlotBackgroundStore::kSize;
        const int w = std::min({pic.ScaleWidth(), kSize, img.width()});
        const int h = std::min({pic.ScaleHeight(), kSize - 1, img.height() - 1});
        uchar* bits = img.bits();
        const qsizetype bpl = img.bytesPerLine();
        for (int y = 0; y <= h; ++y) {
            QRgb* dst = reinterpret_cast<QRgb*>(bits + y * bpl);
            const QRgb* src = bg.Row(y);
            if (!bg.RowHoldsInvalid(y)) {
                std::memcpy(dst, src, static_cast<size_t>(w) * sizeof(QRgb));
            } else {
                for (int x = 0; x < w; ++x)
                    if (src[x] != kInvalidColor) dst[x] = src[x];
            }
        }
    }
    pic.Refresh();
}

void ScrollTrace(forms::PictureBox& pic, int32_t startCol) {
    if (startCol > kNewestColumn) {
        pic.Refresh();
        return;
    }
    auto& trace = gState.PlotTrace;
    // A start below 1 would reach before column 0; the chart starts there.
    const int first = startCol < 1 ? 0 : startCol - 1;

    QImage& img = pic.Image();
    const QImage::Format formatBefore = img.format();
    qint64 keyBefore = img.cacheKey();
    const bool drawable = detail::Prepare32(img);
    if (img.format() != formatBefore) keyBefore = 0;  // converted: repainted whole
    const int height = drawable ? img.height() : 0;
    const int lastDrawn = drawable ? std::min(kLastColumn, img.width() - 1) : -1;
    const int repairRows = std::min(height, PlotBackgroundStore::kSize);
    const Rgb& tc = gState.TraceColor;
    const QRgb color = qRgb(tc.Red, tc.Green, tc.Blue);

    ScrollScratch& s = Scratch();
    const bool reuse = drawable && s.drawnValid && s.drawnKey == img.cacheKey() && s.drawnColor == color;
    if (!reuse) s.ForgetDrawn();

    // Each column is drawn from the trace as it stood before this scroll: column i changes
    // only element i, after reading i, i+1 and i+2.
    std::copy(trace.begin(), trace.end(), s.old);
    std::fill(std::end(s.old) - 5, std::end(s.old), 1);
    for (int x = first; x <= kLastColumn; ++x) trace[x] = s.old[x + 1] == 0 ? 1 : s.old[x + 1];

    // What each column ends up as, four columns at a time. A row far outside the picture acts
    // like one just outside it; that keeps the sums small.
    const V4s zero = Splat(0), one = Splat(1);
    const V4s nearLo = Splat(-4), nearHi = Splat(height + 4);
    const V4s traceMax = Splat(height - 1), repairMax = Splat(repairRows - 1);
    const V4s lastDrawnV = Splat(lastDrawn), lastColumnV = Splat(kLastColumn);
    V4s toWriteV = zero;
    for (int x = first; x <= lastDrawn; x += 4) {
        const V4s xs = Splat(x) + V4s{0, 1, 2, 3};
        const V4s rawA = Load<V4s>(s.old + x), rawB = Load<V4s>(s.old + x + 1);
        const V4s a = Min(Max(rawA, nearLo), nearHi), b = Min(Max(rawB, nearLo), nearHi);
        const V4s y = b == zero ? one : b;
        // The three-pixel point and the join from b to the next column's value form one run of
        // rows: the join starts at b, which the point covers (or touches, for b = 0). Column 402
        // has no join; c = b there leaves just the point.
        const V4s c = xs < lastColumnV ? Min(Max(Load<V4s>(s.old + x + 2), nearLo), nearHi) : b;
        const V4s active = xs <= lastDrawnV;
        const V4s tLo = active ? Max(Min(Min(y - one, b), c), zero) : one;
        const V4s tHi = active ? Min(Max(Max(y + one, b), c), traceMax) : zero;
        // The old point and old join of this column ran from a to b; both ends of the repair are
        // raised to row 0, so rows above the picture still repair row 0.
        const V4s repairs = active & (rawA != rawB);
        const V4s rLo = repairs ? Max(Min(a, b) - one, zero) : one;
        const V4s rHi = repairs ? Min(Max(Max(a, b) + one, zero), repairMax) : zero;
        Store(s.tLo + x, tLo);
        Store(s.tHi + x, tHi);
        Store(s.rLo + x, rLo);
        Store(s.rHi + x, rHi);
        // Pixels the column itself writes: its trace rows not showing the trace yet, and its
        // repaired rows outside the trace.
        auto length = [&](V4s lo, V4s hi) { return Max(hi - lo + one, zero); };
        const V4s dLo = Load<V4s>(s.dLo + x), dHi = Load<V4s>(s.dHi + x);
        const V4s count = length(tLo, tHi) - length(Max(tLo, dLo), Min(tHi, dHi)) + length(rLo, rHi) -
                          length(Max(rLo, tLo), Min(rHi, tHi));
        Store(s.count + x, count);
        toWriteV += count;
        const V4s noRow = Splat(kNoRow), minusOne = Splat(-1);
        const V4s traced = tLo <= tHi, repaired = rLo <= rHi;
        Store(s.uLo + x, Min(traced ? tLo : noRow, repaired ? rLo : noRow));
        Store(s.uHi + x, Max(traced ? tHi : minusOne, repaired ? rHi : minusOne));
    }
    s.ClearFrom(std::max(first, lastDrawn + 1));
    const int toWrite = toWriteV[0] + toWriteV[1] + toWriteV[2] + toWriteV[3];

    DrawnStrips drawn{};
    if (toWrite > 0) {
        gState.PlotBackground.IndexAlikeRows();
        WriteColumns(img, s, gState.PlotBackground, first, lastDrawn, color, reuse, drawn);
    }
    if (drawable) {
        if (lastDrawn >= first) {
            std::copy(s.tLo + first, s.tLo + lastDrawn + 1, s.dLo + first);
            std::copy(s.tHi + first, s.tHi + lastDrawn + 1, s.dHi + first);
        }
        s.drawnValid = true;
        s.drawnKey = img.cacheKey();
        s.drawnColor = color;
    }
    pic.Refresh(drawn, keyBefore);
}

void DrawStoredTrace(forms::PictureBox& pic, std::span<const int32_t> values) {
    QImage& img = pic.Image();
    const bool drawable = detail::Prepare32(img);
    const QRgb red = qRgb(255, 0, 0);
    const int x0 = pic.ScaleWidth() - 1;
    for (int x = x0; x >= 0; --x) {
        if (drawable && static_cast<size_t>(x) < values.size() && x < img.width()) {
            const int64_t y = values[x];
            for (int64_t r = y - 1; r <= y + 1; ++r)
                if (r >= 0 && r < img.height())
                    reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(r)))[x] = red;
        }
        // Show the progress every 25 columns.
        if (x % 25 == 0) pic.Refresh();
    }
    pic.Refresh();
}

}  // namespace plot
