#include "platform/forms/own_background.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <unordered_map>
#include <vector>

namespace forms {

namespace {

bool gOn = true;

// What can change the pixels a control's parents paint under it.
bool changesWhatIsUnder(QEvent::Type t) {
    switch (t) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::EnabledChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
            return true;
        default:
            return false;
    }
}

// Paints the part `part` (in src's coordinates) of src into the copy, where that part lies
// under the control whose top-left corner is at `origin` in src's coordinates.
void renderPart(QWidget* src, const QRect& part, const QPoint& origin, QPixmap& copy,
                QWidget::RenderFlags flags) {
    // render() puts the top-left corner of what it paints at the target offset, and paints
    // only what lies inside src.
    const QRect inside = part & src->rect();
    if (inside.isEmpty()) return;
    src->render(&copy, inside.topLeft() - origin, QRegion(inside), flags);
}

// The control's parents, from its own up to its window.
std::vector<QWidget*> parentsOf(const QWidget* w) {
    std::vector<QWidget*> out;
    for (QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) out.push_back(p);
    return out;
}

class OwnBackgroundsFilter : public QObject {
public:
    void add(QWidget* w) {
        if (controls_.count(w)) return;
        controls_.emplace(w, Entry{});
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, this, [this, w] { controls_.erase(w); });
        if (w->isVisible()) adopt(w, controls_[w]);
    }

    void setAll() {
        for (auto& [w, e] : controls_) {
            e.patterned = e.stacked = false;
            adopt(w, e);
            if (w->isVisible()) w->update();
        }
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t == QEvent::Paint) {
            auto it = controls_.find(static_cast<QWidget*>(o));
            if (it != controls_.end()) {
                // A control the parents painted under this time takes its own from the next paint.
                const bool own = it->first->testAttribute(Qt::WA_OpaquePaintEvent);
                recheckStacking(it->first, it->second);
                if (own) paintUnder(it->first, it->second, static_cast<QPaintEvent*>(e));
            }
            return false;
        }
        if (!changesWhatIsUnder(t) || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        for (auto& [c, entry] : controls_) {
            if (c != w && !w->isAncestorOf(c)) continue;
            // New parents to watch, or a control that was hidden when it was given its own
            // background.
            if (t == QEvent::ParentChange || (t == QEvent::Show && c == w)) {
                adopt(c, entry);
            } else {
                entry.valid = false;
                // Whether it now lies over another control is looked at when it paints: a layout
                // moves its controls one by one, so an overlap seen now may be gone when it is done.
                entry.recheck = true;
            }
        }
        return false;
    }

private:
    struct Entry {
        QPixmap copy;
        bool valid = false;
        // A parent fills its background with a pattern or a gradient, which the window lines up
        // with itself, not with a copy, or another control lies under it: its parents paint there.
        bool patterned = false;
        bool stacked = false;
        // Something moved since the stacking was last looked at.
        bool recheck = false;
        bool parentsPaint() const { return patterned || stacked; }
    };

    // A background the window lines up with itself (a gradient, a pattern, a picture), not with
    // a copy taken at the control's place.
    static bool fillsWithPattern(const QWidget* a) {
        const QBrush& fill = a->palette().brush(a->isWindow() ? QPalette::Window : a->backgroundRole());
        return (a->isWindow() || a->autoFillBackground()) && fill.style() != Qt::SolidPattern;
    }

    // Whether another control lies under it: a visible one that its window paints before it,
    // on the path from the window down to it.
    static bool stackedOver(const QWidget* w) {
        const QWidget* next = w;
        for (QWidget* a : parentsOf(w)) {
            const QRect place(w->mapTo(a, QPoint(0, 0)), w->size());
            for (QObject* child : a->children()) {
                if (child == next) break;
                auto* below = qobject_cast<QWidget*>(child);
                if (below && !below->isWindow() && below->isVisible() && below->geometry().intersects(place))
                    return true;
            }
            next = a;
        }
        return false;
    }

    static bool owns(const QWidget* w, const Entry& e) {
        return gOn && !w->isWindow() && !w->autoFillBackground() && !e.parentsPaint();
    }

    // Whether the control paints its own background, and its parents watched.
    void adopt(QWidget* w, Entry& e) {
        e.valid = false;
        e.copy = QPixmap();
        const std::vector<QWidget*> parents = parentsOf(w);
        for (QWidget* p : parents)
            if (fillsWithPattern(p)) e.patterned = true;
        // Known before its first paint, so no frame shows a copy of what lies under it.
        if (w->isVisible() && stackedOver(w)) e.stacked = true;
        e.recheck = false;
        w->setAttribute(Qt::WA_OpaquePaintEvent, owns(w, e));
        for (QWidget* p : parents)
            p->installEventFilter(this);  // once: installing again only moves it to the front
    }

    // What the window paints in the control's place before the control itself: the window's
    // background, each parent from the window down, and any control stacked below the path
    // that reaches under it, each as the window would paint it.
    void take(QWidget* w, Entry& e) {
        const std::vector<QWidget*> chain = parentsOf(w);
        const qreal dpr = w->devicePixelRatioF();
        e.copy = QPixmap(w->size() * dpr);
        e.copy.setDevicePixelRatio(dpr);
        e.copy.fill(Qt::transparent);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            QWidget* a = *it;
            QWidget* next = it + 1 != chain.rend() ? *(it + 1) : w;
            if (fillsWithPattern(a)) e.patterned = true;
            const QPoint at = w->mapTo(a, QPoint(0, 0));
            const QRect place(at, w->size());
            renderPart(a, place, at, e.copy,
                       a->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
            for (QObject* child : a->children()) {
                if (child == next) break;
                auto* below = qobject_cast<QWidget*>(child);
                if (!below || below->isWindow() || !below->isVisible() ||
                    !below->geometry().intersects(place))
                    continue;
                e.stacked = true;
                renderPart(below, place.translated(-below->pos()), at - below->pos(), e.copy,
                           QWidget::DrawChildren);
            }
        }
        e.valid = true;
    }

    // Over another control since it or a parent moved: this paint's copy takes in what lies
    // under it and the parents paint there from then on. No longer over one: it paints its own
    // background again from its next paint.
    void recheckStacking(QWidget* w, Entry& e) {
        if (!e.recheck) return;
        e.recheck = false;
        const bool now = stackedOver(w);
        if (now == e.stacked) return;
        e.stacked = now;
        e.valid = false;
        if (!now && owns(w, e)) w->setAttribute(Qt::WA_OpaquePaintEvent, true);
    }

    void paintUnder(QWidget* w, Entry& e, QPaintEvent* pe) {
        if (!w->testAttribute(Qt::WA_OpaquePaintEvent)) return;
        QPainter p(w);
        if (w->autoFillBackground()) {
            // Set after it was shown: filled as the window would, and from now on by the window.
            const QBrush fill = w->palette().brush(w->backgroundRole());
            for (const QRect& r : pe->region()) p.fillRect(r, fill);
            w->setAttribute(Qt::WA_OpaquePaintEvent, false);
            return;
        }
        // A copy of another size or pixel ratio (a new screen) is stale whatever told us.
        if (!e.valid || e.copy.deviceIndependentSize() != QSizeF(w->size()) ||
            e.copy.devicePixelRatio() != w->devicePixelRatioF())
            take(w, e);
        p.drawPixmap(0, 0, e.copy);
        // What lies under it changes without telling, or would not line up: leave it to the parents.
        if (e.parentsPaint()) {
            w->setAttribute(Qt::WA_OpaquePaintEvent, false);
            w->update();
        }
    }

    std::unordered_map<QWidget*, Entry> controls_;
};

OwnBackgroundsFilter* filter() {
    static QPointer<OwnBackgroundsFilter> f;
    if (!f) {
        f = new OwnBackgroundsFilter;
        if (QCoreApplication* app = QCoreApplication::instance()) f->setParent(app);
    }
    return f.data();
}

}  // namespace

void PaintOwnBackground(QWidget* control) {
    filter()->add(control);
}

void SetOwnBackgrounds(bool on) {
    gOn = on;
    filter()->setAll();
}

bool OwnBackgrounds() {
    return gOn;
}

}  // namespace forms
