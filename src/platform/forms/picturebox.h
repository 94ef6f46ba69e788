// The picture box with a persistent image and pixel scale: drawing goes into the image,
// which survives repaints; Refresh shows it.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

namespace forms {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(int width, int height, QWidget* parent = nullptr, QColor back = Qt::white);
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    int ScaleWidth() const { return image_.width(); }
    int ScaleHeight() const { return image_.height(); }
    void Cls();  // fill with the back colour
    void Refresh();  // schedule a repaint of the image
    // While above 0, Refresh repaints at most once per that many milliseconds (real time) and
    // defers the rest to one later repaint: a fast loop then pays for the frames a screen can
    // show, not for every pass. 0 (the default) repaints on every Refresh.
    void setRefreshCoalescing(int ms);
    int refreshCoalescing() const { return coalesceMs_; }
    QColor BackColor() const { return back_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    QColor back_;
    int coalesceMs_ = 0;
    bool repaintPending_ = false;
    QElapsedTimer sinceRepaint_;
};

}  // namespace forms
