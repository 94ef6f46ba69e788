// What the transfer tests share: a window with the ShpAttach shape, and a widget whose posted
// mouse press runs a handler, as a click on a window's button would.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

#include "link/link_state.h"
#include "platform/forms/shape.h"

namespace pipetest {

// The active window, its ShpAttach painted `colour` to start with.
struct AttachForm {
    QWidget form;
    forms::Shape* shape = new forms::Shape(&form);
    explicit AttachForm(int colour = 0) {
        shape->setObjectName(QStringLiteral("ShpAttach"));
        shape->setFillColorIndex(colour);
        lnk::Link().ActiveDeviceForm = &form;
    }
};

class ClickTarget : public QWidget {
public:
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (onPress) onPress();
    }
};

inline void postClick(QWidget& target) {
    const QPointF at(1, 1);
    QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
}

}  // namespace pipetest
