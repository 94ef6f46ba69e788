/*
 * Shows a test result on a label by setting its text and handing back a changed copy of its
 * palette.
 */
#include "platform/forms/verdict.h"

#include <QLabel>
#include <QPalette>

namespace forms {

void PaintVerdict(QLabel* label, bool good) {
    if (!label) return;
    QPalette p = label->palette();
    if (good) {
        p.setColor(QPalette::Window, QColor(0, 0x80, 0));
        // Read from the top-level window, so a ButtonText set on the label alone has no effect.
        p.setColor(QPalette::WindowText, label->window()->palette().color(QPalette::ButtonText));
        label->setText(QStringLiteral("Good"));
    } else {
        p.setColor(QPalette::Window, QColor(0xFF, 0, 0));
        p.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0xFF));
        label->setText(QStringLiteral("Fail"));
    }
    label->setPalette(p);
}

}  // namespace forms
