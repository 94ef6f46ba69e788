// What the second pair's stored layout (TSR63121, TSR63123) keeps hidden or disabled and no
// procedure shows or enables: the write controls of the data registers, the automatic range
// modes, the range factor, the graph option, the chart's test and screen buttons, Terminate,
// and the external timing and graph timing choices.
#pragma once

#include <QStringList>

#include "panels/multifunction/multifunction_window.h"

namespace panels::mf {

// What the second pair's layout draws unlike the reference pair's.
inline MultiFunctionDrawing SecondPairDrawing() {
    return {.readBackText = QStringLiteral("XX"),
            .rawCountCaption = QStringLiteral("ADC Reading"),
            .limitsInPersistenceFrame = true,
            .statisticsRows = 3,
            .clearBesideScale = true,
            .syncDelayInLoopFrame = true,
            .viewLabelTopLeft = true};
}

inline QStringList SecondPairStoredHidden() {
    return {
        QStringLiteral("txtRegHex_2"),      QStringLiteral("txtRegHex_3"),  QStringLiteral("cmdWrtReg_2"),
        QStringLiteral("cmdWrtReg_3"),      QStringLiteral("ShpIndwr_2"),   QStringLiteral("ShpIndwr_3"),
        QStringLiteral("Frame13"),          QStringLiteral("Frame15"),      QStringLiteral("lblKfactor"),
        QStringLiteral("frmGraph"),         QStringLiteral("cmdAbort"),     QStringLiteral("cmdSaveScreen"),
        QStringLiteral("cmdRestoreScreen"), QStringLiteral("cmdDrawTrace"), QStringLiteral("chkAutoAuto"),
        QStringLiteral("cmdWaveformINit")};
}

inline QStringList SecondPairStoredDisabled() {
    return {QStringLiteral("OptExtTime_1"), QStringLiteral("OptGainMode_1"), QStringLiteral("OptIRDRMode_1"),
            QStringLiteral("OptTimeBase_0"), QStringLiteral("OptTimeBase_1")};
}

}  // namespace panels::mf
