// The interrupt development window: a tool window that tries out the chip's proximity interrupt
// through the TSR63118 window's default instance (which it creates hidden, and loads, when it is
// not there yet). It copies a threshold pair into that window and writes it, records light and
// proximity readings, samples and clears the interrupt, and runs the two-case test: wait for the
// high interrupt and record there (case 1), wait for the low interrupt, record again, and judge
// case 2 by a light limit or by the change of proximity over a delay.
//
// It has no chip logic of its own: every button works through the TSR63118 window's controls
// and public procedures.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/shape.h"
#include "platform/forms/widgets.h"

class frmTSR63118;

class frm63118INTR : public forms::Form {
    Q_OBJECT
public:
    frm63118INTR();
    static frm63118INTR& Default() { return forms::Default<frm63118INTR>(); }

    void cmdWriteLimits_Click();
    void cmdRecordLux_Click(int Index);
    void mcdRecordProx_Click(int Index);
    void cmdSampleII_Click();
    void cmdClearIntr_Click();
    void OptResolution_Click(int Index);
    void cmdRunCase1_Click();
    void cmdAbort1_Click();

    // --- Controls ---------------------------------------------------------------------------
    QGroupBox* Frame1 = nullptr;  // "Case 1: Setting Threshold"
    forms::TextBox* txtIHigh = nullptr;
    forms::TextBox* txtILow = nullptr;
    forms::TextBox* txtLuxThreshold = nullptr;  // read by no procedure
    QPushButton* cmdWriteLimits = nullptr;

    QGroupBox* Frame2 = nullptr;                     // "Measurements: Register Save Values"
    forms::ControlArray<QPushButton> cmdRecordLux;   // 0..2
    forms::ControlArray<QLabel> lblLux1;             // 0..2
    forms::ControlArray<QPushButton> mcdRecordProx;  // 0..2
    forms::ControlArray<QLabel> Label2;              // 0..2

    QGroupBox* Frame3 = nullptr;  // "Interrupt Status"
    QPushButton* cmdSampleII = nullptr;
    QPushButton* cmdClearIntr = nullptr;
    forms::ControlArray<forms::Shape> ShpIndrd;  // 0..5 steps, 10 pin sample
    forms::Shape* ShpINTexternal = nullptr;

    QGroupBox* Frame4 = nullptr;  // "Resolution / Time Base"
    forms::OptionArray OptResolution;

    QGroupBox* Frame5 = nullptr;  // "Calculate Case"
    QPushButton* cmdRunCase1 = nullptr;
    QPushButton* cmdAbort1 = nullptr;
    QLabel* lblMessage = nullptr;
    forms::ControlArray<QLabel> Label4;          // 0..5
    forms::ControlArray<QLabel> lblRecordedLux;  // 0, 1
    forms::ControlArray<QLabel> lblProx;         // 0, 1

    QGroupBox* Frame6 = nullptr;  // "Case 2 Parameters"
    forms::TextBox* txtCase2Sol1Lux = nullptr;
    forms::TextBox* txtDeltaTime = nullptr;
    forms::TextBox* txtDeltaADC = nullptr;
    forms::ControlArray<QLabel> lblCase21;            // 0..3
    forms::ControlArray<QLabel> lblCase22_Delta;      // 0..3
    forms::ControlArray<forms::Shape> ShpALSCompare;  // 0..3
    forms::ControlArray<QLabel> Label8;               // 0..3

    bool CaseTestAbort = false;
    bool LoadInProgress = false;

protected:
    void Form_Load() override;
    // Closing the window while the test runs stops the test as Abort does.
    void Form_Unload(bool& cancel) override;

private:
    // Record Lux (operation 5) and Record Prox (operation 7) into the given label.
    void recordReading(int operation, QLabel* into);
    // Steps 3 to 10 of the test; false when Abort was seen in one of the waits.
    bool runCases();
    void endNormally();
    void endAborted();
    static frmTSR63118& tsr();
};
