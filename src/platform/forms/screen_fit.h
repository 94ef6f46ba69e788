// Windows that fit the screen they open on: the content sits in a scroll area, the window
// opens at the content's own size where the screen has room and at the screen's available
// size where it has not, and scroll bars bring the rest into view. While shown, the window
// follows its content: a frame shown or hidden, a result or a row that appears makes it grow
// or shrink to what it now shows, as far as the screen has room.
#pragma once

#include <QResizeEvent>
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

    // The smallest client area the window keeps where the screen has room (none by default);
    // a content that needs more makes it larger.
    void setLeastSize(QSize least);
    QSize leastSize() const { return least_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend void FitToScreen(QWidget* window);
    void updateBarPolicy();
    QSize least_;
    QSize fitted_;  // the content's size when the window was last fitted to it
    bool fitting_ = false;
};

// Puts content into window inside a ScrollBody filling the window; returns the scroll area.
ScrollBody* SetScrollingContent(QWidget* window, QWidget* content);

// The room a window has on its screen: the available geometry less the window frame (the
// frame is estimated before the window was first shown).
QSize RoomOnScreen(const QWidget* window);

// Sizes window to its size hint bounded by the room on its screen, and moves it back onto
// the screen when it would stick out.
void FitToScreen(QWidget* window);

// The window's least client area (see ScrollBody::setLeastSize); window holds a ScrollBody.
void SetLeastClientSize(QWidget* window, QSize least);

}  // namespace forms
