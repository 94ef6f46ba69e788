#include "platform/forms/widgets.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMetaMethod>
#include <QStyle>
#include <QStyleOptionButton>
#include <QValidator>
#include <algorithm>
#include <vector>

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

namespace {
int gPacedDepth = 0;
// The boxes holding a text their widget does not show yet; a handful at most.
std::vector<TextBox*> gHeld;

void forget(TextBox* box) {
    gHeld.erase(std::remove(gHeld.begin(), gHeld.end(), box), gHeld.end());
}
}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    auto* v = new SingleLineValidator(this);
    ownValidator_ = v;
    setValidator(v);
    PaintOwnBackground(this);
}

TextBox::TextBox(const QString& text, QWidget* parent) : TextBox(parent) {
    QLineEdit::setText(text);
}

TextBox::~TextBox() {
    if (pending_) forget(this);
}

bool TextBox::mayHold(const QString& text) const {
    static const QMetaMethod change = QMetaMethod::fromSignal(&QLineEdit::textChanged);
    // A Change handler sees every set when it is made; a text the box would clean or cut, or a
    // box the user is in, takes the set the way QLineEdit does it.
    return gPacedDepth > 0 && !isSignalConnected(change) && !hasFocus() && validator() == ownValidator_ &&
           inputMask().isEmpty() && text.size() <= maxLength() &&
           std::none_of(text.begin(), text.end(), breaksTheLine);
}

void TextBox::setText(const QString& text) {
    if (text == this->text()) return;
    if (!mayHold(text)) {
        dropHeld();
        QLineEdit::setText(text);
        return;
    }
    const QString shown = QLineEdit::text();
    if (text == shown) {
        dropHeld();
        return;
    }
    if (!pending_) {
        gHeld.push_back(this);
        update();  // the window's next repaint, at its frame, brings the text in
    }
    shownAtHold_ = shown;
    pending_ = text;
}

void TextBox::dropHeld() {
    if (!pending_) return;
    pending_.reset();
    forget(this);
}

void TextBox::ShowHeldText() {
    if (!pending_) return;
    const QString text = *pending_;
    dropHeld();
    if (QLineEdit::text() == shownAtHold_) QLineEdit::setText(text);
}

void TextBox::showEvent(QShowEvent* e) {
    ShowHeldText();
    QLineEdit::showEvent(e);
}

void TextBox::focusInEvent(QFocusEvent* e) {
    // The user edits the text the program knows.
    ShowHeldText();
    QLineEdit::focusInEvent(e);
}

void TextBox::paintEvent(QPaintEvent* e) {
    // A repaint that came some other way than the window's (a grab, say) shows the text too.
    ShowHeldText();
    QLineEdit::paintEvent(e);
}

QString TextOf(const QLineEdit* box) {
    if (const auto* t = dynamic_cast<const TextBox*>(box)) return t->text();
    return box->text();
}

PacedTexts::PacedTexts() {
    ++gPacedDepth;
}

PacedTexts::~PacedTexts() {
    if (--gPacedDepth == 0) ShowHeldTexts();
}

void ShowHeldTexts(const QWidget* window) {
    if (gHeld.empty()) return;
    const std::vector<TextBox*> held = gHeld;
    for (TextBox* box : held)
        if (box->isVisible() && box->window() == window) box->ShowHeldText();
}

void ShowHeldTexts() {
    const std::vector<TextBox*> held = gHeld;
    for (TextBox* box : held) box->ShowHeldText();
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
