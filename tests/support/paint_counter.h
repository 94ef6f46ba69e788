// Counting the repaints a widget gets, and letting the pending ones run: shared by the suites
// that judge what reaches the screen.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace testsupport {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

inline void RunEvents() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace testsupport
