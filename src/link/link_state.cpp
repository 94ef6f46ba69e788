#include "link/link_state.h"

#include <QPointer>

#include <cmath>

#include "platform/forms/form.h"
#include "platform/forms/shape.h"

namespace lnk {

namespace {
LinkState gLink;
PipeTransferRec gTransfer;
SharedState gShared;
StatusColorsRec gColors;
}  // namespace

LinkState& Link() { return gLink; }
PipeTransferRec& PipeTransfer() { return gTransfer; }
SharedState& Shared() { return gShared; }
StatusColorsRec& StatusColors() { return gColors; }

void InitColors() {
    gColors.ColorFail = 12;
    gColors.ColorGood = 10;
    gColors.ColorBlue = 9;
    gColors.ColorAltGood = 2;
    gColors.ColorWhite = 15;
    gColors.ColorGrey = 8;
}

int ColorIndex(double value) { return static_cast<int>(std::nearbyint(value)) & 15; }

void ResetLinkState() {
    const uint16_t vid = gLink.VendorIdSetting;
    gLink = LinkState{};
    gLink.VendorIdSetting = vid;
    gTransfer = PipeTransferRec{};
    gShared = SharedState{};
    gColors = StatusColorsRec{};
}

void PaintActiveAttach(int paletteIndex) {
    QWidget* form = gLink.ActiveDeviceForm.data();
    if (!form) return;
    // An unloaded window keeps its object; its shape is no longer the active one.
    if (auto* f = qobject_cast<forms::Form*>(form); f && !f->IsLoaded()) return;
    // Every quick transfer paints the shape: look it up once per window, not through the whole
    // tree of controls each time.
    static QPointer<QWidget> cachedForm;
    static QPointer<forms::Shape> cachedShape;
    if (cachedForm != form || (cachedShape && !form->isAncestorOf(cachedShape))) {
        cachedForm = form;
        cachedShape = form->findChild<forms::Shape*>("ShpAttach");
    }
    if (cachedShape) cachedShape->setFillColorIndex(paletteIndex);
}

}  // namespace lnk
