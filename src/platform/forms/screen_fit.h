// Windows that fit the screen they open on: the content sits in a scroll area, the window
// opens at the content's own size where the screen has room and at the screen's available
// size where it has not, and scroll bars bring the rest into view.
#pragma once

#include <QScrollArea>
#include <QSize>
#include <QWidget>

namespace forms {

// A scroll area that asks for its content's whole size (a plain QScrollArea caps its hint at a
// few dozen lines), so the window opens without scroll bars wherever the screen has room.
class ScrollBody : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollBody(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Puts content into window inside a ScrollBody filling the window; returns the scroll area.
ScrollBody* SetScrollingContent(QWidget* window, QWidget* content);

// The room a window has on its screen: the available geometry less the window frame (the
// frame is estimated before the window was first shown).
QSize RoomOnScreen(const QWidget* window);

// Sizes window to its size hint bounded by the room on its screen, and moves it back onto
// the screen when it would stick out.
void FitToScreen(QWidget* window);

}  // namespace forms
