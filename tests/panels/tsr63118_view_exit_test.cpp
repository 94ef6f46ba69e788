// The TSR63118 window's two views, its opening from the start window and its Exit.
#include <QCoreApplication>
#include <QMouseEvent>

#include "link/log.h"
#include "panel_fixture.h"
#include "support/reveal.h"
#include "windows/chip_table.h"
#include "windows/frmStartup.h"

using paneltest::PanelFixture;

namespace {

// Drives the window through mouse events, clicks and direct handler calls, then reads the result
// from widget visibility, from the state in PanelState and lnk::Shared, and from the requests in
// the trace. The view test sorts the widgets into those that follow the view and those that stay
// shown. The start window test installs a chip table of its own to record the load order. The two
// Exit tests differ in whether the link is already open when Exit runs.
class Tsr63118Views : public PanelFixture {
protected:
    // sendEvent delivers the event before it returns, so the view has already switched when the
    // caller checks it.
    static void doubleClick(QWidget* w) {
        const QPointF at(2, 2);
        QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    static std::vector<QWidget*> developerOnly(frmTSR63118& w) {
        return {w.Frame2,        w.Frame3,        w.Frame4,        w.Frame5,        w.Frame8,
                w.Frame9,        w.Frame11,       w.frmTimeBase,   w.frmDataRecord, w.FrmDevice,
                w.OptITime[2],   w.OptITime[3],   w.OptMeasure[1], w.OptMeasure[2], w.OptMeasure[3],
                w.cmdSetCommand, w.cmdSetControl, w.cmdRead_All,   w.cmdRead_ADC,   w.cmdReadTB,
                w.cmdSync,       w.cmdProx_IR};
    }
    static std::vector<QWidget*> bothViews(frmTSR63118& w) {
        return {w.frmMeasure,    w.OptMeasure[0], w.OptMeasure[4], w.OptMeasure[5], w.OptMeasure[6],
                w.OptMeasure[7], w.OptITime[0],   w.OptITime[1],   w.frmadccontrol, w.frmProxOffset,
                w.fraINT,        w.fraLimits,     w.Picture2,      w.frmMode,       w.Command4};
    }
};

TEST_F(Tsr63118Views, UsbCommDoubleClickSwitchesBetweenCompactAndDeveloperView) {
    frmTSR63118& w = open();
    const auto& P = panels::PanelState();
    // isHidden reports a widget's own hide state, not whether its parent is on screen. The widgets
    // named inside stay hidden in both views.
    auto expectView = [&](bool developer) {
        for (QWidget* c : developerOnly(w))
            EXPECT_EQ(c->isHidden(), !developer) << c->objectName().toStdString();
        for (QWidget* c : bothViews(w)) EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
        for (QWidget* c :
             std::vector<QWidget*>{w.cmdIntr1, w.Frame10, w.txtReading2, w.txtReading3, w.Label17})
            EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
        // The flag runs opposite to its name: it is true while the compact view shows, so
        // expectView(false) needs it true.
        EXPECT_EQ(P.DeveloperView, !developer);
    };
    expectView(false);
    // Height and width are summed so that growth in either direction counts.
    const int compactHeight = w.sizeHint().height() + w.sizeHint().width();
    // Drops the load's requests, so the last check covers the two view switches alone.
    clearTrace();

    doubleClick(w.Label13);
    expectView(true);
    EXPECT_GT(w.sizeHint().height() + w.sizeHint().width(), compactHeight);
    doubleClick(w.Label13);
    expectView(false);
    EXPECT_TRUE(requests().empty());
}

TEST_F(Tsr63118Views, TheStartWindowLoadsTheOffsetTableBeforeTheWindow) {
    std::vector<QString> order;
    win::ChipRow row;
    row.entry = "TSR63118";
    // Calling Hide on the default instance loads the form without showing it.
    row.preLoad = [&] {
        frmProxOff::Default().Hide();
        order.push_back("frmProxOff");
    };
    row.open = [&] {
        EXPECT_TRUE(forms::IsLoaded<frmProxOff>());
        EXPECT_FALSE(forms::IsLoaded<frmTSR63118>());
        frmTSR63118::Default().Show();
        order.push_back("frmTSR63118");
    };
    win::SetChipTable({row});
    frmStartup& start = frmStartup::Default();
    start.OptRev.setValue(0, true);  // revision A
    start.cboDeviceSelect->setCurrentIndex(0);
    start.cboDeviceSelect_Click();
    // The row's callbacks hold order by reference, so the table must be emptied before this test
    // returns.
    win::SetChipTable({});

    // The exact list also fails if either callback runs twice.
    EXPECT_EQ(order, (std::vector<QString>{"frmProxOff", "frmTSR63118"}));
    EXPECT_TRUE(forms::IsLoaded<frmI2C_General>());
    EXPECT_TRUE(frmI2C_General::Default().isHidden());
    EXPECT_TRUE(frmProxOff::Default().isHidden());
    EXPECT_TRUE(frmTSR63118::Default().windowTitle().endsWith("Revision A"));
    EXPECT_EQ(frmTSR63118::Default().lblOffset->text(), "150");
    EXPECT_EQ(chip->reg(1), 0x64);
}

TEST_F(Tsr63118Views, ExitStopsAndEndsTheProgramThroughTheConsole) {
    frmTSR63118& w = open();
    testsupport::ClickShown(w.Command4);
    EXPECT_TRUE(lnk::Shared().AbortRequested);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_TRUE(w.cmdAbort->isHidden());
    EXPECT_TRUE(forms::EndRequested());
    // The window is hidden but its object is still used here, so Exit must not destroy it at once.
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.TmrSample->Enabled());
}

TEST_F(Tsr63118Views, ExitWithTheLinkHeldOpenClosesItThroughTheConsoleAndEnds) {
    frmTSR63118& w = open();
    frmI2C_General::Default().cmdUSBConnect_Click();
    ASSERT_TRUE(lnk::Link().UsbOpened);
    auto& P = panels::PanelState();
    // Work is left queued on purpose: Exit has to drop it, not serve it. The request count taken
    // next would grow if either flag still led to a transfer.
    P.WritePending = P.PendingReadBack = true;
    const int requestsBefore = int(requests().size());
    w.Command4_Click();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_EQ(frmI2C_General::Default().txthDriver->text(), "Closed");
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(P.WritePending);
    EXPECT_FALSE(P.PendingReadBack);
    EXPECT_FALSE(log().contains("Form will not close until USB Connection is closed"));
    EXPECT_EQ(int(requests().size()), requestsBefore) << "closing sends nothing to the chip";
}

}  // namespace
