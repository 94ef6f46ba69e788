// The picture box with a persistent image and pixel scale: drawing goes into the image,
// which survives repaints; Refresh shows it.
#pragma once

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
    QColor BackColor() const { return back_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
    QColor back_;
};

}  // namespace forms
