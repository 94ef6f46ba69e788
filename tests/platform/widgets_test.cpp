#include "platform/forms/widgets.h"

#include <gtest/gtest.h>

#include "support/paint_counter.h"

namespace {

using testsupport::PaintCounter;
using testsupport::RunEvents;

TEST(TextBox, ASetFromCodeRaisesChangeAndRepaintsOnlyWhenTheTextChanges) {
    struct Case {
        const char* shown;
        const char* set;
        int changes;
        bool repainted;
    };
    const Case cases[] = {
        {" 1234", " 1234", 0, false}, {" 1234", " 1235", 1, true},
        {" 1234", "1234", 1, true},  // the leading blank is part of the text
        {"", "", 0, false},           {"NA", "", 1, true},
    };
    for (const Case& c : cases) {
        forms::TextBox* box = forms::MakeEdit(QStringLiteral("txtReading"), QString::fromLatin1(c.shown), 70);
        box->show();
        // The user has put the cursor into the box: a set that changes nothing leaves it there.
        box->setCursorPosition(1);
        RunEvents();
        int changes = 0;
        QObject::connect(box, &QLineEdit::textChanged, [&] { ++changes; });
        PaintCounter paints;
        box->installEventFilter(&paints);

        box->setText(QString::fromLatin1(c.set));
        RunEvents();

        EXPECT_EQ(changes, c.changes) << c.shown << " -> " << c.set;
        EXPECT_EQ(paints.paints > 0, c.repainted) << c.shown << " -> " << c.set;
        EXPECT_EQ(box->text(), QString::fromLatin1(c.set));
        if (!c.repainted) EXPECT_EQ(box->cursorPosition(), std::min<int>(1, box->text().size()));
        delete box;
    }
}

}  // namespace
