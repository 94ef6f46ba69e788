#include "platform/forms/picturebox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <utility>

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
    schedule(rect());
}

void PictureBox::Refresh(std::span<const QRect> drawn, qint64 keyBefore) {
    if (keyBefore == 0 || keyBefore != refreshedKey_) {
        Refresh();
        return;
    }
    // A box not on the screen is painted whole when it shows: no region to build for it.
    QRegion dirty;
    if (isVisible())
        for (const QRect& r : drawn)
            if (!r.isEmpty()) dirty += r;
    schedule(dirty);
}

void PictureBox::repaintNow(const QRegion& dirty) {
    sinceRepaint_.restart();
    if (!dirty.isEmpty()) update(dirty);
}

void PictureBox::schedule(const QRegion& dirty) {
    refreshedKey_ = image_.cacheKey();
    if (coalesceMs_ <= 0 || !sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= coalesceMs_) {
        repaintNow(dirty);
        return;
    }
    pendingDirty_ += dirty;
    if (repaintPending_) return;
    repaintPending_ = true;
    const int wait = coalesceMs_ - static_cast<int>(sinceRepaint_.elapsed());
    QTimer::singleShot(wait > 0 ? wait : 0, this, [this] {
        repaintPending_ = false;
        repaintNow(std::exchange(pendingDirty_, QRegion()));
    });
}

void PictureBox::setRefreshCoalescing(int ms) {
    const bool ending = coalesceMs_ > 0 && ms <= 0;
    coalesceMs_ = ms;
    if (ending) update();  // whatever the last deferred frame held is shown now
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Only the parts asked for: the rest of the box already shows the image.
    for (const QRect& r : e->region()) {
        const QRect part = r & image_.rect();
        if (part.isEmpty()) continue;
        // Clipped to the one part, the image is copied straight in; under the whole region's
        // clip the painter blends it span by span (and hands big blends to other threads).
        p.setClipRect(part);
        p.drawImage(part.topLeft(), image_, part);
    }
    p.setClipping(false);
    // An image smaller than the box (replaced from outside) leaves the rest in the back colour.
    if (image_.width() < width() || image_.height() < height()) {
        const QRegion rest = (e->region() & rect()) - QRegion(image_.rect());
        for (const QRect& r : rest) p.fillRect(r, back_);
    }
}

}  // namespace forms
