#include "platform/forms/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace forms {

namespace {

// Title bar and borders of a window manager's frame, until the real frame is known.
constexpr int kFrameWidthGuess = 8;
constexpr int kFrameHeightGuess = 34;

QScreen* screenOf(const QWidget* w) {
    QScreen* s = w->screen();
    return s ? s : QGuiApplication::primaryScreen();
}

ScrollBody* bodyOf(const QWidget* window) {
    return window->findChild<ScrollBody*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

ScrollBody::ScrollBody(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

QSize ScrollBody::sizeHint() const {
    const int f = 2 * frameWidth();
    if (!widget()) return QScrollArea::sizeHint();
    return (widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(f, f)).expandedTo(least_);
}

QSize ScrollBody::minimumSizeHint() const {
    // Small enough for any screen: what does not fit scrolls.
    const int bars = verticalScrollBar()->sizeHint().width();
    return {4 * bars, 4 * bars};
}

void ScrollBody::setLeastSize(QSize least) {
    least_ = least;
    updateGeometry();
}

bool ScrollBody::eventFilter(QObject* watched, QEvent* event) {
    // A control shown, hidden or resized inside the content asks its layout for a new pass; the
    // window then takes the size the content needs now, before anything is painted at the old
    // one (a frame cut at the edge, scroll bars on a screen with room).
    if (watched == widget() && event->type() == QEvent::Resize) updateBarPolicy();
    if (watched == widget() && event->type() == QEvent::LayoutRequest && !fitting_ && window()->isVisible()) {
        if (QLayout* l = widget()->layout()) l->activate();
        if (sizeHint() != fitted_) {
            fitting_ = true;
            FitToScreen(window());
            fitting_ = false;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void ScrollBody::updateBarPolicy() {
    // A content that fits the area whole needs no bar; left to itself, the area can keep both
    // bars where each one's room is what makes the other needed.
    const int f = 2 * frameWidth();
    const bool fits = widget() && widget()->width() + f <= width() && widget()->height() + f <= height();
    const Qt::ScrollBarPolicy policy = fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
    if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
}

void ScrollBody::resizeEvent(QResizeEvent* event) {
    updateBarPolicy();
    QScrollArea::resizeEvent(event);
}

ScrollBody* SetScrollingContent(QWidget* window, QWidget* content) {
    auto* area = new ScrollBody(window);
    // The content keeps its own size at the window's top-left corner: a window larger than
    // what it shows (its least size, a maximised window) spreads nothing apart, so a frame that
    // shows or hides moves no other control. A narrow edge around it lets a frame at the
    // content's edge show its border whole.
    auto* holder = new QWidget;
    auto* edge = new QVBoxLayout(holder);
    edge->setContentsMargins(4, 4, 4, 4);
    edge->setSizeConstraint(QLayout::SetFixedSize);
    edge->addWidget(content);
    area->setWidget(holder);
    auto* l = new QVBoxLayout(window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(area);
    return area;
}

void SetLeastClientSize(QWidget* window, QSize least) {
    if (ScrollBody* body = bodyOf(window)) body->setLeastSize(least);
}

QSize RoomOnScreen(const QWidget* window) {
    QSize frame(kFrameWidthGuess, kFrameHeightGuess);
    if (window->isVisible() && window->frameGeometry() != window->geometry())
        frame = window->frameGeometry().size() - window->geometry().size();
    return screenOf(window)->availableGeometry().size() - frame;
}

void FitToScreen(QWidget* window) {
    const QSize room = RoomOnScreen(window);
    // Controls shown or hidden while the window was hidden leave their layouts' cached sizes
    // stale; the hint must be that of what the window shows now.
    for (QWidget* c : window->findChildren<QWidget*>()) c->updateGeometry();
    for (QLayout* l : window->findChildren<QLayout*>()) l->invalidate();
    if (QLayout* l = window->layout()) l->activate();
    QSize want = window->sizeHint().expandedTo(window->minimumSizeHint());
    ScrollBody* body = bodyOf(window);
    if (body) body->fitted_ = body->sizeHint();
    // A content taller than the room gets a vertical scroll bar, which takes width of its own.
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (want.height() > room.height()) want.rwidth() += bar;
    if (want.width() > room.width()) want.rheight() += bar;
    window->resize(want.boundedTo(room));
    const QRect avail = screenOf(window)->availableGeometry();
    QPoint at = window->pos();
    const QSize outer = window->frameGeometry().size().expandedTo(window->size());
    at.setX(std::max(avail.left(), std::min(at.x(), avail.right() + 1 - outer.width())));
    at.setY(std::max(avail.top(), std::min(at.y(), avail.bottom() + 1 - outer.height())));
    if (at != window->pos()) window->move(at);
}

}  // namespace forms
