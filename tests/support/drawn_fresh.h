// What the screen shows of a text box's face, and the face of a box like it drawn afresh: the
// two agree when the last text a program set has reached the screen. The face is the box
// inside its frame, whose rounded corners blend with whatever stands behind the box.
#pragma once

#include <QImage>
#include <QScreen>
#include <QWidget>

#include "platform/forms/widgets.h"

namespace testsupport {

inline QImage FaceOf(const QImage& box) {
    constexpr int kFrame = 3;
    return box.copy(box.rect().adjusted(kFrame, kFrame, -kFrame, -kFrame))
        .convertToFormat(QImage::Format_RGB32);
}

inline QImage FaceOnScreen(const QWidget* box) {
    const QWidget* window = box->window();
    const QImage all = window->screen()->grabWindow(window->winId()).toImage();
    return FaceOf(all.copy(QRect(box->mapTo(window, QPoint(0, 0)), box->size())));
}

// A new box with like's size, font, alignment, palette and state, showing `text`.
inline QImage FaceDrawnFresh(const forms::TextBox& like, const QString& text) {
    forms::TextBox fresh(text);
    fresh.setFixedSize(like.size());
    fresh.setFont(like.font());
    fresh.setPalette(like.palette());
    fresh.setAlignment(like.alignment());
    fresh.setFrame(like.hasFrame());
    fresh.setReadOnly(like.isReadOnly());
    fresh.setEnabled(like.isEnabled());
    return FaceOf(fresh.grab().toImage());
}

}  // namespace testsupport
