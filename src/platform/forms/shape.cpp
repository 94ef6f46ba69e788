#include "platform/forms/shape.h"

#include <QPainter>

#include "platform/forms/own_background.h"

namespace forms {

QColor PaletteColor(int index) {
    static const QColor kPalette[16] = {
        {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    return kPalette[index & 15];
}

Shape::Shape(QWidget* parent, int width, int height) : QWidget(parent) {
    setFixedSize(width, height);
    PaintOwnBackground(this);  // a light that blinks every pass repaints no frame under it
}

void Shape::setFillColorIndex(int index) {
    if (index == index_) return;
    index_ = index;
    update();
}

void Shape::setKind(Kind kind) {
    kind_ = kind;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    if (kind_ == Kind::Circle) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(fillColor());
        p.drawEllipse(rect().adjusted(0, 0, -1, -1));
        return;
    }
    p.fillRect(rect(), fillColor());
    // The outline as four filled edges: a drawn rectangle loses its last corner pixel where the
    // window clips the light at its edge (a scrolled window showing it in part).
    const int w = width(), h = height();
    for (const QRect& edge : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
        p.fillRect(edge, Qt::black);
}

}  // namespace forms
