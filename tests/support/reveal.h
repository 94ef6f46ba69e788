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

// Where a click on a revealed control lands: on the part of it the window shows (its whole,
// where it all shows).
inline QPoint ShownPoint(const QWidget* w) {
    QPoint at = HitPoint(w);
    const QRect shown = w->visibleRegion().boundingRect();
    if (!shown.isEmpty() && !shown.contains(at)) at = shown.center();
    return at;
}

// The control a click at the point lands on in the window: the control itself, one inside it,
// or whatever covers it there (null where nothing of the window shows).
inline QWidget* HitAt(QWidget* w, QPoint local) {
    return w->window()->childAt(InWindow(w, local));
}

// A click on the part of the control the window shows.
inline void ClickShown(QWidget* w) {
    Reveal(w);
    const QPoint at = ShownPoint(w);
    WindowPress(w, at);
    WindowRelease(w, at);
}

}  // namespace testsupport
