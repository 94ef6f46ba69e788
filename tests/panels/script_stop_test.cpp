// A sensor window's stop buttons during a script run: the stop request is shared with the
// script window, so "Run All Steps" and "Loop Cont" end after the row they are at.
#include <QFile>
#include <QTemporaryDir>

#include "panel_fixture.h"
#include "platform/forms/doevents.h"
#include "windows/frmScriptOps.h"

namespace {

class ScriptStop : public paneltest::PanelFixture {
protected:
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        frmScriptOps::ReleaseInstances();
        PanelFixture::TearDown();
    }
    // Five reads of register 0 at the chip, each its own row.
    frmScriptOps& openScript() {
        const QString path = dir.filePath("reads.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("00,,00\n00,,00\n00,,00\n00,,00\n00,,00\n");
        f.close();
        dialogs.answerOpen(path);
        frmScriptOps& s = frmScriptOps::Default();
        s.Show();
        QCoreApplication::processEvents();
        return s;
    }
    static int reads() {
        int n = 0;
        for (const std::string& l : requests()) n += l.rfind("OUT 2 01 89", 0) == 0;
        return n;
    }
    QTemporaryDir dir;
};

TEST_F(ScriptStop, StopAndTerminateOfASensorWindowEndTheScriptAfterTheCurrentRow) {
    struct Case {
        const char* name;
        QPushButton* frmTSR63118::*button;
        bool loop;  // "Loop Cont" instead of "Run All Steps"
    };
    const Case cases[] = {
        {"Stop  Data Acquisition, Run All Steps", &frmTSR63118::cmdStopData, false},
        {"Terminate, Run All Steps", &frmTSR63118::cmdAbort, false},
        {"Stop  Data Acquisition, Loop Cont", &frmTSR63118::cmdStopData, true},
        {"Terminate, Loop Cont", &frmTSR63118::cmdAbort, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmTSR63118& w = open();
        frmScriptOps& s = openScript();
        clearTrace();
        bool pressed = false, ranOn = false;
        // While row 2 runs (its read has gone out), the user presses the sensor window's button.
        forms::SetYieldHook([&] {
            // Should the stop not reach the script, its own Abort ends a loop that ran on.
            if (!ranOn && s.txtLoopCount->text() == "3") {
                ranOn = true;
                s.cmdAbort->click();
            }
            if (pressed || forms::TransferInFlight() || reads() < 2) return;
            pressed = true;
            (w.*c.button)->setVisible(true);
            (w.*c.button)->click();
        });
        (c.loop ? s.cmdRunContinuous : s.cmdExecAll)->click();
        forms::SetYieldHook(nullptr);

        ASSERT_TRUE(pressed);
        EXPECT_FALSE(ranOn);
        EXPECT_EQ(reads(), 2);  // rows 3 to 5 never reached the chip
        EXPECT_EQ(s.txtRunning->text(), "Done");
        EXPECT_EQ(s.txtRdPass->text(), "2");
        if (c.loop) {
            EXPECT_EQ(s.txtLoopCount->text(), "1");  // the stopped pass was the last
        }
        EXPECT_FALSE(lnk::Link().UsbOpened);
        frmScriptOps::ReleaseInstances();
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_F(ScriptStop, ExitDuringAScriptRunEndsTheProgram) {
    frmTSR63118& w = open();
    frmScriptOps& s = openScript();
    clearTrace();
    bool pressed = false;
    forms::SetYieldHook([&] {
        if (pressed || forms::TransferInFlight() || reads() < 2) return;
        pressed = true;
        w.Command4->click();
    });
    s.cmdExecAll->click();
    forms::SetYieldHook(nullptr);

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(forms::EndRequested()) << "the Exit did not wait for a script that never calls back";
    EXPECT_FALSE(w.isVisible());
    EXPECT_LE(reads(), 3);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_F(ScriptStop, AStopWhileNothingRunsStillLapses) {
    frmTSR63118& w = open();
    w.cmdStopData->click();
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    w.cmdAbort->click();
    EXPECT_FALSE(lnk::Shared().AbortRequested);
}

}  // namespace
