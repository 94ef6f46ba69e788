// Brings a control into the part of its window the screen shows, as a user scrolls to it
// before clicking: a window larger than the test screen scrolls its content.
#pragma once

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollArea>
#include <QWidget>

namespace testsupport {

inline void Reveal(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 10, 10);
    QCoreApplication::processEvents();
}

}  // namespace testsupport
