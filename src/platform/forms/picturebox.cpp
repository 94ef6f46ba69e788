#include "platform/forms/picturebox.h"

#include <QPainter>

namespace forms {

PictureBox::PictureBox(int width, int height, QWidget* parent, QColor back)
    : QWidget(parent), image_(width, height, QImage::Format_RGB32), back_(back) {
    setFixedSize(width, height);
    image_.fill(back_);
}

void PictureBox::Cls() { image_.fill(back_); update(); }

void PictureBox::Refresh() { update(); }

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

}  // namespace forms
