#include "platform/forms/widgets.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QValidator>

#include "platform/forms/own_background.h"

namespace forms {

namespace {

template <class W>
W* named(W* w, const QString& name, const QString& tip) {
    if (!name.isEmpty()) w->setObjectName(name);
    if (!tip.isEmpty()) w->setToolTip(tip);
    return w;
}

bool breaksTheLine(QChar c) {
    const QChar::Category k = c.category();
    return k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
}

// Every change of the box's text passes here before it shows; the cleaned text is always
// acceptable, so nothing a user enters is refused whole.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        int removedBefore = 0;
        qsizetype out = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (breaksTheLine(input[i])) {
                if (i < pos) ++removedBefore;
                continue;
            }
            input[out++] = input[i];
        }
        input.truncate(out);
        pos -= removedBefore;
        return Acceptable;
    }
};

}  // namespace

QString SingleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!breaksTheLine(c)) out += c;
    return out;
}

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    setValidator(new SingleLineValidator(this));
    PaintOwnBackground(this);
}

TextBox::TextBox(const QString& text, QWidget* parent) : TextBox(parent) {
    QLineEdit::setText(text);
}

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
    auto* l = named(new QLabel(caption), name, tip);
    PaintOwnBackground(l);
    return l;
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
