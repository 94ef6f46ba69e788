#include "platform/forms/shape.h"

#include <QPainter>

namespace forms {

QColor PaletteColor(int index) {
    static const QColor kPalette[16] = {
        {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    return kPalette[index & 15];
}

Shape::Shape(QWidget* parent, int width, int height) : QWidget(parent) { setFixedSize(width, height); }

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
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace forms
