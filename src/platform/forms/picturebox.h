// The picture box with a persistent image and pixel scale: drawing goes into the image,
// which survives repaints; Refresh shows it.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <span>

namespace forms {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(int width, int height, QWidget* parent = nullptr, QColor back = Qt::white);
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    int ScaleWidth() const { return image_.width(); }
    int ScaleHeight() const { return image_.height(); }
    void Cls();      // fill with the back colour
    void Refresh();  // schedule a repaint of the image
    // Schedules a repaint of the part of the image a drawing changed: drawn is what it changed
    // (empty rectangles stand for nothing), keyBefore the image's cacheKey() before it took
    // write access (0: not known). An image written to since the last refresh (its key moved on
    // meanwhile) is repainted whole, so a drawing that did not call Refresh still reaches the
    // screen as it did.
    void Refresh(std::span<const QRect> drawn, qint64 keyBefore);
    // While above 0, Refresh repaints at most once per that many milliseconds (real time) and
    // defers the rest to one later repaint: a fast loop then pays for the frames a screen can
    // show, not for every pass. 0 (the default) repaints on every Refresh.
    void setRefreshCoalescing(int ms);
    int refreshCoalescing() const { return coalesceMs_; }
    QColor BackColor() const { return back_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void schedule(const QRegion& dirty);
    void repaintNow(const QRegion& dirty);

    QImage image_;
    QColor back_;
    int coalesceMs_ = 0;
    bool repaintPending_ = false;
    QRegion pendingDirty_;     // what a deferred repaint will show
    qint64 refreshedKey_ = 0;  // the image's key at the last refresh
    QElapsedTimer sinceRepaint_;
};

}  // namespace forms
