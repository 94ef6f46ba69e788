// Input delivered as the window system delivers it: to the top-level window, which finds the
// control under the point (or the focus widget for keys) and moves the focus on a press. An
// event posted straight to a control skips that path, so a click that a real user loses can
// pass a test; the suites that judge input use these instead.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// The top-level window's handle, made if the window has none yet.
inline QWindow* TopWindow(QWidget* w) {
    QWidget* top = w->window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

// Where a click on the control lands: on the indicator of an option or check box (the part a
// click hits however wide the control is), the middle of anything else.
inline QPoint HitPoint(const QWidget* w) {
    if (qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w)) return QPoint(8, w->height() / 2);
    return w->rect().center();
}

inline QPoint InWindow(QWidget* w, QPoint local) { return w->mapTo(w->window(), local); }

// A press or release through the window, handled at once.
inline void WindowPress(QWidget* w, QPoint local) {
    QTest::mousePress(TopWindow(w), Qt::LeftButton, Qt::NoModifier, InWindow(w, local));
}
inline void WindowRelease(QWidget* w, QPoint local) {
    QTest::mouseRelease(TopWindow(w), Qt::LeftButton, Qt::NoModifier, InWindow(w, local));
}
inline void WindowPress(QWidget* w) { WindowPress(w, HitPoint(w)); }
inline void WindowRelease(QWidget* w) { WindowRelease(w, HitPoint(w)); }
inline void WindowClick(QWidget* w) {
    WindowPress(w);
    WindowRelease(w);
}
inline void WindowDoubleClick(QWidget* w) {
    QTest::mouseDClick(TopWindow(w), Qt::LeftButton, Qt::NoModifier, InWindow(w, HitPoint(w)));
}

// A press and its release queued behind whatever the event loop holds now, each arriving
// when the loop next runs: both are pending before the press is handled, as with a quick tap,
// so the release is still waiting while a handler the press starts yields.
inline void QueueWindowTap(QWidget* w) {
    QWidget* top = w->window();
    const QPoint p = InWindow(w, HitPoint(w));
    QTimer::singleShot(0, top, [top, p] { QTest::mousePress(TopWindow(top), Qt::LeftButton, Qt::NoModifier, p); });
    QTimer::singleShot(0, top, [top, p] { QTest::mouseRelease(TopWindow(top), Qt::LeftButton, Qt::NoModifier, p); });
}
inline void QueueWindowPress(QWidget* w) {
    QWidget* top = w->window();
    const QPoint p = InWindow(w, HitPoint(w));
    QTimer::singleShot(0, top, [top, p] { QTest::mousePress(TopWindow(top), Qt::LeftButton, Qt::NoModifier, p); });
}
inline void QueueWindowRelease(QWidget* w) {
    QWidget* top = w->window();
    const QPoint p = InWindow(w, HitPoint(w));
    QTimer::singleShot(0, top, [top, p] { QTest::mouseRelease(TopWindow(top), Qt::LeftButton, Qt::NoModifier, p); });
}

// Keys go to the window, which hands them to its focus widget.
inline void WindowKey(QWidget* anyInWindow, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(TopWindow(anyInWindow), key, mods);
}
inline void WindowType(QWidget* anyInWindow, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, TopWindow(anyInWindow), Qt::Key_unknown, c.toLatin1(), Qt::NoModifier);
}

// Lets what is queued run.
inline void Settle(int passes = 20) {
    for (int i = 0; i < passes; ++i) QCoreApplication::processEvents();
}

}  // namespace testsupport
