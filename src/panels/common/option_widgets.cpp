/*
 * Fills option arrays with buttons and adjusts how frames and controls take up room. Each button
 * gets the frame as parent, an object name built from the array's name and its index, and a place
 * in both the array and the layout. AddNumberedOptions only pairs captions with indexes and leaves
 * the rest to AddCaptionOptions.
 */
#include "panels/common/option_widgets.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QWidget>

namespace panels {

QString IndexedName(const char* name, int i) {
    return QString::fromLatin1(name) + QStringLiteral("_") + QString::number(i);
}

void KeepRoomWhenHidden(std::initializer_list<QWidget*> controls) {
    for (QWidget* w : controls) {
        // sizePolicy() returns a copy, so the changed policy has to be set back on the widget to
        // take effect.
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
}

void NarrowFrameMargins(QWidget* body, const QWidget* except) {
    // The search is recursive, so frames nested at any depth are narrowed, including those inside
    // `except`; only that frame itself is left alone. A frame without a layout yet is passed over,
    // so call this after the layouts are installed.
    for (QGroupBox* g : body->findChildren<QGroupBox*>())
        if (g != except && g->layout()) {
            g->layout()->setContentsMargins(6, 2, 6, 2);
            g->layout()->setSpacing(4);
        }
}

void AddFieldOptions(forms::OptionArray& arr, const RegisterField& field, QWidget* frame, QBoxLayout* into,
                     const std::vector<int>& order) {
    // An empty order means the field's own order. An order of {2, 0} adds button 2 first and then
    // 0, and leaves the field's other elements out.
    std::vector<int> indexes = order;
    if (indexes.empty())
        for (const FieldOption& o : field.options) indexes.push_back(o.index);
    for (int i : indexes) {
        const FieldOption* o = field.option(i);
        // A chip table that lists an element its field lacks fails the tables' check.
        Q_ASSERT_X(o, "AddFieldOptions",
                   qPrintable(field.control + QStringLiteral(" has no element ") + QString::number(i)));
        // The assertion is compiled out of release builds; there an unknown index is skipped
        // instead of dereferencing null.
        if (!o) continue;
        auto* b = new forms::OptionButton(o->caption, frame);
        b->setObjectName(field.control + QStringLiteral("_") + QString::number(i));
        // The array is keyed by the element's index, not by its position in the row, so reordering
        // the buttons does not change what an index means.
        arr.add(i, b);
        into->addWidget(b);
    }
}

void AddCaptionOptions(forms::OptionArray& arr, const QString& name,
                       const std::vector<std::pair<int, QString>>& items, QWidget* frame, QBoxLayout* into) {
    for (const auto& [i, caption] : items) {
        auto* b = new forms::OptionButton(caption, frame);
        b->setObjectName(name + QStringLiteral("_") + QString::number(i));
        arr.add(i, b);
        into->addWidget(b);
    }
}

void AddNumberedOptions(forms::OptionArray& arr, const QString& name, const QStringList& captions,
                        QWidget* frame, QBoxLayout* into) {
    std::vector<std::pair<int, QString>> items;
    // The position in the list becomes the index: captions "A" and "B" under the name "Opt" give
    // buttons Opt_0 and Opt_1.
    for (int i = 0; i < captions.size(); ++i) items.emplace_back(i, captions[i]);
    AddCaptionOptions(arr, name, items, frame, into);
}

}  // namespace panels
