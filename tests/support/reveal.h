// Brings a control into the part of its window the screen shows, as a user scrolls to it
// before clicking: a window larger than the test screen scrolls its content. ClickShown then
// clicks it through the window where it shows.
#pragma once

#include <QCoreApplication>
#include <QScrollArea>
#include <QWidget>

#include "support/window_input.h"

namespace testsupport {

inline void Reveal(QWidget* w) {
    // Laid out first, so the scroll range and the control's place are those shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 10, 10);
    QCoreApplication::processEvents();
}

// A click on the part of the control the window shows (its whole, where it all shows).
inline void ClickShown(QWidget* w) {
    Reveal(w);
    QPoint at = HitPoint(w);
    const QRect shown = w->visibleRegion().boundingRect();
    if (!shown.isEmpty() && !shown.contains(at)) at = shown.center();
    WindowPress(w, at);
    WindowRelease(w, at);
}

}  // namespace testsupport
