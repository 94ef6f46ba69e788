// The TSR63118 window's sample loop and its stops, and the measurement file written from a run.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <cstring>
#include <iostream>
#include <optional>

#include "collect_fixture.h"
#include "panels/common/measurement_file.h"
#include "platform/forms/convert.h"
#include "support/small_disk.h"

using panels::PanelState;

namespace {

class SampleLoop : public paneltest::CollectFixture {};

TEST_F(SampleLoop, APassWritesTheCommandSleepsReadsAndServesTheQueueInItsOrder) {
    frmTSR63118& w = open();
    w.OptMeasure.setValue(1, true);  // ALS once
    w.txtSampling_Delay->setText("40");
    clearTrace();
    bool changed = false;
    size_t mark = 0;
    uint32_t t2 = 0, t4 = 0;
    sample(w, 8, [&](int c) {
        if (c == 2 && !t2) t2 = clock.nowMs();
        if (c == 4 && !t4) t4 = clock.nowMs();
        if (c == 5 && !changed) {
            changed = true;
            mark = trace().size();
            // Work left queued for the loop (the sample loop itself writes option changes at once).
            auto& P = PanelState();
            P.PendingReadBack = P.PendingCommandWrite = P.PendingControlWrite = true;
            P.WritePending = true;
            w.Frame2->txtRegHex[1]->setText("65");
        }
    });
    // Two passes: two sampling delays of 40 ms (the transfers take no time here).
    EXPECT_EQ(t4 - t2, 80u);
    const auto req = requests();
    const int first = find(req, "OUT 2 00 89 00");
    ASSERT_GE(first, 0);
    // The command write reads the registers back (no collection runs), then the data read.
    EXPECT_EQ(req[first + 1], "OUT 2 02 89 00");
    EXPECT_EQ(req[first + 2].substr(0, 14), "OUT 2 02 89 02");
    // The queue: register 1, register 0, then the read-back, before the next pass's command.
    const auto all = trace();
    std::vector<std::string> after;
    for (size_t i = mark; i < all.size(); ++i)
        if (all[i].rfind("OUT 2 ", 0) == 0) after.push_back(all[i]);
    const int ctrl = find(after, "OUT 2 00 89 01");
    ASSERT_GE(ctrl, 0);
    EXPECT_EQ(after[ctrl], "OUT 2 00 89 01 65");
    // Register 1, then register 0; each write reads back as no collection runs, which also
    // serves the queued read-back.
    EXPECT_EQ(after[ctrl + 1], "OUT 2 02 89 00");
    EXPECT_EQ(after[ctrl + 2].substr(0, 14), "OUT 2 00 89 00");
    EXPECT_EQ(after[ctrl + 3], "OUT 2 02 89 00");
    EXPECT_FALSE(PanelState().PendingReadBack);
    EXPECT_EQ(chip->reg(1), 0x65);

    // The end: link released, Start and Exit back, Terminate hidden.
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    EXPECT_FALSE(w.cmdSample->isHidden());
    EXPECT_FALSE(w.Command4->isHidden());
    EXPECT_TRUE(w.cmdAbort->isHidden());
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_EQ(w.Label9_0->text(), "Delay Command to Sample");
}

TEST_F(SampleLoop, StartsFromPowerDownCountsFromMinusNineAndEndsAtAFailedTransfer) {
    frmTSR63118& w = open();
    ASSERT_LT(PanelState().RegShadow[0], 0x20);
    QString firstCount;
    bool injected = false, alsCont = false;
    sample(w, 12, [&](int c) {
        if (c == 1 && firstCount.isEmpty()) {
            firstCount = w.lblLoop_Count->text();
            alsCont = w.OptMeasure.Value(5) && (chip->reg(0) & 0xE0) == 0xA0;
        }
        if (c == 3 && !injected) {
            injected = true;
            backend->injectTimeOuts(2);
        }
    });
    EXPECT_TRUE(alsCont) << "ALS Cont. is selected and written before the first pass";
    EXPECT_EQ(firstCount, "-9");
    EXPECT_TRUE(injected);
    // The pass counted third is the one whose read failed: it is not kept.
    EXPECT_EQ(PanelState().SampleCount, 2);
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
}

TEST_F(SampleLoop, TheCoverGlassLoopStoresTheCoverGlassReading) {
    frmTSR63118& w = open();
    w.ChkCover->setValue(1);
    ASSERT_TRUE(PanelState().CoverGlassMode);
    w.txtProx_IR[6]->setText("999");  // what a Prox-IR measurement left behind
    w.txtSampling_Delay->setText("10");
    sample(w, 6);
    const int32_t expected = forms::CLng(PanelState().CoverLux).value();
    EXPECT_GT(expected, 0);
    for (int k = 1; k <= PanelState().SampleCount; ++k) EXPECT_EQ(PanelState().SampleBuf[k], expected) << k;
}

TEST_F(SampleLoop, StopAndTerminateEndTheLoopOnTheirRequest) {
    frmTSR63118& w = open();
    w.txtSampling_Delay->setText("5");
    bool pressed = false;
    // Terminate alone ends the sample loop.
    forms::SetYieldHook([&] {
        if (pressed || forms::TransferInFlight() || PanelState().SampleCount < 4) return;
        pressed = true;
        w.cmdAbort->click();
    });
    w.cmdSample->click();
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_LE(PanelState().SampleCount, 6);
}

class MeasurementFile : public paneltest::CollectFixture {
protected:
    void SetUp() override {
        CollectFixture::SetUp();
        panels::SetMeasurementClock([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        panels::SetMeasurementClock(nullptr);
        CollectFixture::TearDown();
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(MeasurementFile, ARunOfNSamplesGivesTheHeaderNMinusElevenLinesAndEnd) {
    frmTSR63118& w = open();
    w.OptMeasure.setValue(6, true);
    run(w, 20);
    ASSERT_EQ(PanelState().SampleCount, 20);
    PanelState().SampleBuf[14] = -12;  // a signed proximity reading
    const QString path = dir.filePath("Data.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec->click();

    const QByteArray text = read(path);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_TRUE(text.endsWith("END\r\n"));
    // header, 9 data lines, END, and the empty rest after the last line end
    ASSERT_EQ(lines.size(), 12);
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    const QString header = QStringLiteral("Seq,Lux,Integration,Reg0:&h") + w.Frame2->txtRegHex[0]->text() +
                           " :Reg1 &h" + w.Frame2->txtRegHex[1]->text() + ",Interval " +
                           w.Chart->txtInterval->text() + ", 12-17-2026,14:05:09, Qty 9\r";
    EXPECT_EQ(QString::fromLatin1(lines[0]), header);
    EXPECT_EQ(lines[1], " 0," + forms::Str(PanelState().SampleBuf[11]).toLatin1() + ", 1\r");
    EXPECT_EQ(lines[4], " 3,-12, 1\r");
    EXPECT_EQ(lines[9].left(3), " 8,");
    EXPECT_EQ(lines[10], "END\r");
    EXPECT_EQ(w.Label18->text(), " 10 Measurement set(s) written: 12-17-2026 14:05:09");
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());

    // Replace, then append: the second write alone, then both blocks, each with its END.
    w.cmdStartRec->click();
    EXPECT_EQ(read(path), text);
    w.chkAppend->setValue(1);
    w.cmdStartRec->click();
    EXPECT_EQ(read(path), text + text);
}

TEST_F(MeasurementFile, FewerThanTwentySamplesTouchNothing) {
    frmTSR63118& w = open();
    PanelState().SampleCount = 19;
    const QString path = dir.filePath("none.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec->click();
    EXPECT_EQ(dialogs.prompts(), std::vector<QString>{"Save More Measurements"});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MeasurementFile, AFailedWriteReportsTheErrorAndLeavesNoPartialFile) {
    frmTSR63118& w = open();
    PanelState().SampleCount = 30;
    struct Case {
        const char* name;
        QString path;
    };
    QDir(dir.path()).mkdir("adir");
    std::vector<Case> cases = {{"missing folder", dir.filePath("no/such/folder/Data.txt")},
                               {"a folder", dir.filePath("adir")}};
    // A read-only file refuses only where permissions apply (not to root).
    const QString ro = dir.filePath("ro.txt");
    {
        QFile f(ro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    if (geteuid() != 0) cases.push_back({"read-only file", ro});
    for (const Case& c : cases) {
        for (int append = 0; append <= 1; ++append) {
            SCOPED_TRACE(std::string(c.name) + (append ? ", append" : ""));
            dialogs.clear();
            w.chkAppend->setValue(append);
            w.txtFilePath->setText(c.path);
            w.cmdStartRec->click();
            ASSERT_EQ(dialogs.prompts().size(), 1u);
            EXPECT_FALSE(dialogs.prompts()[0].isEmpty());
            EXPECT_TRUE(w.cmdCollectData->isEnabled());
            EXPECT_TRUE(w.cmdSample->isEnabled());
        }
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/Data.txt")));
    if (geteuid() != 0) {
        EXPECT_EQ(read(ro), "old\r\n");
    }
    // Nothing was left beside the targets either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ro.txt"});
}

// "Write to Disk", replacing and appending, where the data cannot all reach the disk: a real
// full disk (the text fits a write buffer, so only the last flush fails) and a device that
// fails part-way. The old file stays byte for byte, nothing is left beside it, the message
// names the file with the system's reason, and no "written" status appears.
TEST_F(MeasurementFile, AWriteThatCannotCompleteKeepsTheOldFile) {
    frmTSR63118& w = open();
    PanelState().SampleCount = 30;
    const QByteArray before = "Seq,Lux,Integration,old run\r\n 0, 5, 1\r\nEND\r\n";
    testsupport::SmallDisk disk;
    struct Case {
        const char* name;
        bool realDisk;
        int error;
    };
    const Case cases[] = {{"device failing part-way", false, EIO}, {"real full disk", true, ENOSPC}};
    for (const Case& c : cases) {
        if (c.realDisk && !disk.ok()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << disk.why() << "\n";
            continue;
        }
        const QString path = c.realDisk ? disk.path("Data.txt") : dir.filePath("Data.txt");
        ASSERT_TRUE(testsupport::SmallDisk::put(path, before));
        if (c.realDisk) disk.fill();
        for (int append = 0; append <= 1; ++append) {
            SCOPED_TRACE(std::string(c.name) + (append ? ", append" : ""));
            dialogs.clear();
            w.Label18->setText(QString());
            w.chkAppend->setValue(append);
            w.txtFilePath->setText(path);
            {
                std::optional<testsupport::FailingDevice> device;
                if (!c.realDisk) device.emplace(before.size() + 10, c.error);
                w.cmdStartRec->click();
            }
            EXPECT_EQ(dialogs.prompts(),
                      std::vector<QString>{path + ": " + QString::fromLocal8Bit(std::strerror(c.error))});
            EXPECT_EQ(read(path), before);
            EXPECT_FALSE(w.Label18->text().contains("written"));
            EXPECT_TRUE(w.cmdCollectData->isEnabled());
        }
        const QStringList left =
            c.realDisk ? disk.files() : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{"Data.txt"});
    }
}

TEST_F(MeasurementFile, BrowseAsksForARecordingFileAndCancelKeepsThePath) {
    frmTSR63118& w = open();
    const QString before = w.txtFilePath->text();
    dialogs.answerOpen(std::nullopt);
    w.cmdBrowse->click();
    EXPECT_EQ(w.txtFilePath->text(), before);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const auto& r = dialogs.asked()[0].request;
    EXPECT_EQ(r.title, "Select File For Recording");
    EXPECT_EQ(r.filter, "All Files (*.*)|*.*|TSR6310x Data Files(*.txt)|*.txt");
    EXPECT_EQ(r.defaultExt, "*.txt");
    EXPECT_TRUE(r.fileName.isEmpty());
    dialogs.answerOpen(QStringLiteral("/tmp/run7.txt"));
    w.cmdBrowse->click();
    EXPECT_EQ(w.txtFilePath->text(), "/tmp/run7.txt");
}

}  // namespace
