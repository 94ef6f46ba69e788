#include "platform/forms/widgets.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

namespace forms {

namespace {

template <class W>
W* named(W* w, const QString& name, const QString& tip) {
    if (!name.isEmpty()) w->setObjectName(name);
    if (!tip.isEmpty()) w->setToolTip(tip);
    return w;
}

}  // namespace

QGroupBox* MakeGroup(const QString& name, const QString& caption) {
    return named(new QGroupBox(caption), name, {});
}

TextBox* MakeEdit(const QString& name, const QString& text, int width, const QString& tip,
                  Qt::Alignment align) {
    auto* e = named(new TextBox(text), name, tip);
    if (width > 0) e->setFixedWidth(width);
    e->setAlignment(align);
    return e;
}

QPushButton* MakeButton(const QString& name, const QString& caption, const QString& tip) {
    return named(new QPushButton(caption), name, tip);
}

QLabel* MakeLabel(const QString& name, const QString& caption, const QString& tip) {
    return named(new QLabel(caption), name, tip);
}

Shape* MakeShape(const QString& name, int size) {
    auto* s = new Shape(nullptr, size, size);
    s->setObjectName(name);
    return s;
}

void FixWidthFor(QWidget* control, const QStringList& captions) {
    const QFontMetrics fm(control->font());
    int widest = 0;
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        // A button's own size for each caption, margins and frame included.
        const QString keep = b->text();
        for (const QString& c : captions) {
            b->setText(c);
            widest = std::max(widest, b->sizeHint().width());
        }
        b->setText(keep);
    } else {
        const int frame =
            2 * (qobject_cast<QFrame*>(control) ? qobject_cast<QFrame*>(control)->frameWidth() : 0);
        for (const QString& c : captions) widest = std::max(widest, fm.horizontalAdvance(c) + frame + 4);
    }
    control->setFixedWidth(widest);
}

}  // namespace forms
