/*
 * Builds an editable list of eight proximity offsets, each beside the label of its driver current
 * and modulation, with the built-in defaults filled in.
 */
#include "panels/multifunction/frmProxOff.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {
// Labels and defaults are matched by position and must keep the same order: k = 5 is 2 x 2 + 1, so
// "25mA /  327kHz" goes with "60".
const char* const kLabels[8] = {"100mA / DC", "100mA /  327kHz", "50mA / DC",   "50mA /  327kHz",
                                "25mA / DC",  "25mA /  327kHz",  "12.5mA / DC", "12.5mA / 327kHz"};
const char* const kDefaults[8] = {"700", "330", "320", "150", "140", "60", "60", "30"};
}  // namespace

frmProxOff::frmProxOff() {
    setWindowTitle(QStringLiteral("Proximity Offset Subtraction Constants"));
    FrmOffsets = new QGroupBox(QStringLiteral("Prox. OffSet Constants (12 Bit A/D)"), this);
    FrmOffsets->setObjectName(QStringLiteral("FrmOffsets"));
    auto* g = new QGridLayout(FrmOffsets);
    for (int k = 0; k < 8; ++k) {
        auto* l = LblOffsetLables.add(k, new QLabel(QString::fromLatin1(kLabels[k])));
        auto* e = txtProxOff.add(k, new QLineEdit(QString::fromLatin1(kDefaults[k])));
        l->setObjectName(QStringLiteral("LblOffsetLables_%1").arg(k));
        e->setObjectName(QStringLiteral("txtProxOff_%1").arg(k));
        e->setFixedWidth(60);
        g->addWidget(l, k, 0);
        g->addWidget(e, k, 1);
        // The default text is set before this connect, so filling the boxes does not raise a
        // change.
        connect(e, &QLineEdit::textChanged, this, [this, k] { txtProxOff_Change(k); });
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(FrmOffsets);
}
