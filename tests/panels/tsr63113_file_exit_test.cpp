// The TSR63113 window's measurement file and its Exit.
#include <QFile>
#include <QTemporaryDir>

#include "lightonly_fixture.h"
#include "panels/common/measurement_file.h"

namespace lotest {
namespace {

// Collects held samples, records them to a file and compares its text, then checks that Exit stops
// the timers, closes the link and leaves another loaded window alone. Each test opens the window
// through the fixture.
class Tsr63113File : public LightOnlyFileFixture {};

TEST_F(Tsr63113File, TheHeaderCarriesTheCommandAndControlBoxesAndTheInterval) {
    frmTSR63113& w = open113();
    clock.sleepMs(200);
    // The high byte 0x80 (128) is above the window's CountHighMax of 127, so the count 0x8034 is
    // stored as 0.
    chip->holdData(std::array<uint8_t, 4>{0x34, 0x80, 0, 0});  // discarded: recorded as 0
    collect(w, 22);
    const QString path = dir.filePath("Data.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec[0]->click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF, so splitting at LF leaves the CR that the expected strings carry.
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0],
              "Seq,Lux,Integration,Reg0:&h88 :Reg1 &h00,Interval 100, 12-17-2026,14:05:09, Qty 11\r");
    EXPECT_EQ(lines[1], " 0, 0, 1\r");
}

// Stands in for a TSR63103 window that another part of the program loaded.
class StandIn : public forms::Form {
public:
    StandIn() { setObjectName(QStringLiteral("frmTSR63103")); }
};

TEST_F(Tsr63113File, ExitStopsTheTimersEndsTheProgramAndUnloadsNoOtherSensorWindow) {
    forms::Default<StandIn>().Hide();
    frmTSR63113& w = open113();
    w.ChkIpol->click();
    lnk::Shared().AbortRequested = true;
    w.cmdRead_All->click();  // leaves the link open
    // Exit must find the link open, or the closed-link check below would prove nothing.
    ASSERT_TRUE(lnk::Link().UsbOpened);
    w.Command4->click();
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(forms::IsLoaded<frmTSR63113>());
    EXPECT_TRUE(forms::IsLoaded<StandIn>());
    EXPECT_FALSE(w.TimerIPol->Enabled());
    EXPECT_FALSE(w.Tmr_Integration->Enabled());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(panels::PanelState().PendingReadBack);
}

}  // namespace
}  // namespace lotest
