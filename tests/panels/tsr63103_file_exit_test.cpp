// The TSR63103/4 window's measurement file and its Exit.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "lightonly_fixture.h"
#include "panels/common/measurement_file.h"
#include "platform/forms/convert.h"

namespace lotest {
namespace {

class Tsr63103File : public LightOnlyFileFixture {
protected:
    // A file that cannot be opened gives an empty array, so a missing file fails the END check
    // instead of passing unnoticed.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The first eleven samples are left out: of 25, the file gets SampleBuf[11] to SampleBuf[24],
// which is 14 lines.
TEST_F(Tsr63103File, ARunOfNSamplesGivesTheHeaderNMinusElevenLinesAndEnd) {
    frmTSR63103& w = open();
    w.cmdSetCommand->click();
    clock.sleepMs(200);
    collect(w, 25);
    const auto& P = panels::PanelState();
    ASSERT_EQ(P.SampleCount, 25);
    const QString path = dir.filePath("Data.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec[0]->click();

    const QByteArray text = read(path);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_TRUE(text.endsWith("END\r\n"));
    // Header, 14 samples, END, and the empty piece that split returns after the final line feed:
    // 17 in all. Splitting on the line feed alone leaves the carriage return on each line.
    ASSERT_EQ(lines.size(), 1 + 14 + 1 + 1);
    EXPECT_EQ(lines[0],
              "Seq,Lux,Integration,Reg0:&h80 :Reg1 &h00,Interval 100, 12-17-2026,14:05:09, Qty 14\r");
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(lines[1 + k],
                  forms::Str(k).toLatin1() + "," + forms::Str(P.SampleBuf[11 + k]).toLatin1() + ", 1\r")
            << k;
    // Str puts a space before a number that is not negative, so the sequence number 0 appears as "
    // 0".
    EXPECT_EQ(lines[1], " 0, 32768, 1\r");
    EXPECT_EQ(lines[15], "END\r");
    EXPECT_EQ(w.Label18->text(), " 15 Measurement set(s) written: 12-17-2026 14:05:09");
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());

    w.chkAppend->setValue(1);
    w.cmdStartRec[0]->click();
    // The header carries the time to the second, so the doubled text holds only while the clock
    // reads the same for both recordings.
    EXPECT_EQ(read(path), text + text);
}

TEST_F(Tsr63103File, TooFewSamplesOrAFailedWriteLeaveTheWindowUsable) {
    frmTSR63103& w = open();
    auto& P = panels::PanelState();
    // The count is set by hand, so no collection is needed to reach either branch. With 19 the
    // window asks for more and creates no file; 30 gets past that check and on to the write.
    P.SampleCount = 19;
    const QString none = dir.filePath("none.txt");
    w.txtFilePath->setText(none);
    w.cmdStartRec[0]->click();
    EXPECT_EQ(dialogs.prompts(), std::vector<QString>{"Save More Measurements"});
    EXPECT_FALSE(QFile::exists(none));

    dialogs.clear();
    P.SampleCount = 30;
    // The parent folders do not exist, so opening the file for writing fails.
    const QString missing = dir.filePath("no/such/folder/Data.txt");
    w.txtFilePath->setText(missing);
    w.cmdStartRec[0]->click();
    ASSERT_EQ(dialogs.prompts().size(), 1u);
    EXPECT_FALSE(dialogs.prompts()[0].isEmpty()) << "the system's description of the error";
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
}

TEST_F(Tsr63103File, BrowsePutsTheChosenNameInThePathBox) {
    frmTSR63103& w = open();
    const QString before = w.txtFilePath->text();
    // No value stands for a cancelled dialog, which must leave the path as it was.
    dialogs.answerOpen(std::nullopt);
    w.cmdBrowse->click();
    EXPECT_EQ(w.txtFilePath->text(), before);
    dialogs.answerOpen(QStringLiteral("/tmp/run.txt"));
    w.cmdBrowse->click();
    EXPECT_EQ(w.txtFilePath->text(), "/tmp/run.txt");
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().title, "Select File For Recording");
}

// Stands in for a TSR63113 window that another part of the program loaded.
class StandIn : public forms::Form {
public:
    StandIn() { setObjectName(QStringLiteral("frmTSR63113")); }
};

TEST_F(Tsr63103File, ExitEndsTheProgramAndNeverCreatesTheTsr63113Window) {
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "TSR63113 window loaded" : "not loaded");
        forms::ResetRuntime();
        panels::ResetSharedState();
        // Hide on the default instance loads the window without showing it.
        if (loaded) forms::Default<StandIn>().Hide();
        frmTSR63103& w = open();
        w.ChkIpol->click();
        w.Command4->click();
        EXPECT_TRUE(forms::EndRequested());
        EXPECT_FALSE(forms::IsLoaded<frmTSR63103>());
        EXPECT_FALSE(forms::IsLoaded<StandIn>());
        EXPECT_EQ(forms::FindLoadedForm(QStringLiteral("frmTSR63113")), nullptr);
        // The window no longer counts as loaded here but is still read through w, so the object
        // has to outlive its unloading.
        EXPECT_FALSE(w.TimerIPol->Enabled());
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
}

}  // namespace
}  // namespace lotest
