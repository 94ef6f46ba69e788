#include "platform/forms/picturebox.h"

#include <QPainter>
#include <QTimer>

namespace forms {

PictureBox::PictureBox(int width, int height, QWidget* parent, QColor back)
    : QWidget(parent), image_(width, height, QImage::Format_RGB32), back_(back) {
    setFixedSize(width, height);
    image_.fill(back_);
    // The image covers the whole box, so nothing beneath it (a picture box it sits in, the
    // window's background) needs repainting when it changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::Cls() {
    image_.fill(back_);
    update();
}

void PictureBox::Refresh() {
    if (coalesceMs_ <= 0 || !sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= coalesceMs_) {
        sinceRepaint_.restart();
        update();
        return;
    }
    if (repaintPending_) return;
    repaintPending_ = true;
    const int wait = coalesceMs_ - static_cast<int>(sinceRepaint_.elapsed());
    QTimer::singleShot(wait > 0 ? wait : 0, this, [this] {
        repaintPending_ = false;
        sinceRepaint_.restart();
        update();
    });
}

void PictureBox::setRefreshCoalescing(int ms) {
    const bool ending = coalesceMs_ > 0 && ms <= 0;
    coalesceMs_ = ms;
    if (ending) update();  // whatever the last deferred frame held is shown now
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
    // An image smaller than the box (replaced from outside) leaves the rest in the back colour.
    if (image_.width() < width() || image_.height() < height()) {
        const QRegion rest = QRegion(rect()) - QRegion(image_.rect());
        for (const QRect& r : rest) p.fillRect(r, back_);
    }
}

}  // namespace forms
