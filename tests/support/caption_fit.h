// Whether a control's caption shows whole at its present size, and a readable name of it for
// failure messages: shared by the window layout suites.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <string>

namespace testsupport {

inline std::string describe(const QWidget* c) {
    std::string s = c->metaObject()->className();
    if (!c->objectName().isEmpty()) s += " " + c->objectName().toStdString();
    if (auto* b = qobject_cast<const QAbstractButton*>(c)) s += " \"" + b->text().toStdString() + "\"";
    if (auto* l = qobject_cast<const QLabel*>(c)) s += " \"" + l->text().toStdString() + "\"";
    if (auto* g = qobject_cast<const QGroupBox*>(c)) s += " \"" + g->title().toStdString() + "\"";
    return s;
}

// The caption's visible text: an access-key ampersand takes no room, a doubled one is one.
inline QString shown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// How much wider the caption is than the room its control gives it (0 when it fits).
inline int CaptionOverflow(const QWidget* c) {
    const QFontMetrics fm(c->font());
    auto widest = [&](const QString& text) {
        int w = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    if (auto* l = qobject_cast<const QLabel*>(c)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText) return 0;
        const int margin = 2 * l->margin() + (l->indent() > 0 ? l->indent() : 0);
        return std::max(0, widest(l->text()) + margin - l->contentsRect().width());
    }
    if (qobject_cast<const QCheckBox*>(c) || qobject_cast<const QRadioButton*>(c))
        return std::max(0, c->sizeHint().width() - c->width());
    if (auto* b = qobject_cast<const QPushButton*>(c)) {
        if (b->text().isEmpty()) return 0;
        // The room the style gives a caption: the button less its bevel and margins.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        return std::max(0, widest(shown(b->text())) - room.width());
    }
    if (auto* g = qobject_cast<const QGroupBox*>(c)) {
        if (g->title().isEmpty()) return 0;
        return std::max(0, widest(shown(g->title())) + 8 - g->width());
    }
    return 0;
}

}  // namespace testsupport
