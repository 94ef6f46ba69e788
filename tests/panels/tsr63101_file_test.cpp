// The TSR63101/2 window's measurement file: the mode byte for the register part, the system's
// short date and time (the locale fixed here), the sample lines and the status line; a run with
// no mode chosen; too few samples and a failed write; Browse.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "panels/common/measurement_file.h"
#include "platform/forms/convert.h"
#include "support/small_disk.h"
#include "tsr63101_fixture.h"

namespace t101test {
namespace {

// Records measurements through the window's own buttons and reads the file back as raw bytes. A
// test opens the window, fills the sample buffer with a real collection or sets the sample count
// directly, enters a path and presses the record button. It then compares the file, the status
// line, the dialogs and the button states. Locale and measurement clock are process-wide settings
// fixed before each test and put back afterwards, so that the dates in the expected text do not
// depend on the machine.
class Tsr63101File : public Tsr63101Fixture {
protected:
    void SetUp() override {
        Tsr63101Fixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        panels::SetMeasurementClock([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
        // that was not created.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        panels::SetMeasurementClock(nullptr);
        QLocale::setDefault(QLocale::c());
        Tsr63101Fixture::TearDown();
    }
    // A file that cannot be opened reads as empty, the same as an empty file. Without text mode
    // the carriage returns stay in the bytes and can be compared.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(Tsr63101File, TwentySamplesWriteNineLinesWithTheModeAndTheShortDate) {
    frmTSR63101& w = open();
    clickRow(w.Lst63101_Mode, 3);  // diode 2: 290
    // Stopped at 19: the pass that finds the run stopped still counts its sample.
    run(w.cmdCollectData, w.cmdStopData, 19);
    const auto& P = panels::PanelState();
    ASSERT_EQ(P.SampleCount, 20);
    const QString path = dir.filePath("Data.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec->click();

    const QList<QByteArray> lines = read(path).split('\n');
    // A header, nine sample lines, END and the empty piece after the last line break make twelve.
    // The quantity is the sample count less 11: 20 gives 9 here, and 21 gives 10 in the next test.
    ASSERT_EQ(lines.size(), 1 + 9 + 1 + 1);
    EXPECT_EQ(lines[0], "Seq,Lux,Integration,Mode 04,Interval 120, 17.12.26,14:05, Qty 9\r");
    for (int k = 0; k < 9; ++k) EXPECT_EQ(lines[1 + k], forms::Str(k).toLatin1() + ", 290, 1\r") << k;
    EXPECT_EQ(lines[10], "END\r");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(w.Label18->text(), " 10 Measurement set(s) written: 17.12.26 14:05");
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());

    // The measurement clock stands still, so the appended block has to be byte for byte the same
    // as the first.
    w.chkAppend->setValue(1);
    const QByteArray once = read(path);
    w.cmdStartRec->click();
    EXPECT_EQ(read(path), once + once);
}

TEST_F(Tsr63101File, ARunWithNoModeChosenRecordsThePowerDownByte) {
    frmTSR63101& w = open();
    run(w.cmdCollectData, w.cmdStopData, 20);
    ASSERT_EQ(panels::PanelState().SampleCount, 21);
    const QString path = dir.filePath("Data.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec->click();
    EXPECT_TRUE(
        read(path).startsWith("Seq,Lux,Integration,Mode 8C,Interval 120, 17.12.26,14:05, Qty 10\r\n"));
    EXPECT_EQ(w.txtModeByte->text(), "8C");
}

TEST_F(Tsr63101File, TooFewSamplesOrAFailedWriteLoseNothingAndLeaveTheButtonsOn) {
    frmTSR63101& w = open();
    auto& P = panels::PanelState();
    const QString existing = dir.filePath("keep.txt");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old run\r\n");
    }
    // One below the limit: the first test records with a count of 20, while 19 is refused before
    // the file is touched.
    P.SampleCount = 19;
    w.txtFilePath->setText(existing);
    w.cmdStartRec->click();
    EXPECT_EQ(dialogs.prompts(), std::vector<QString>{"Save More Measurements"});
    EXPECT_EQ(read(existing), "old run\r\n");

    // Dropped so that the count of one below belongs to the failed write and not to the refusal
    // before it.
    dialogs.clear();
    P.SampleCount = 30;
    const QString missing = dir.filePath("no/such/folder/Data.txt");
    w.txtFilePath->setText(missing);
    w.cmdStartRec->click();
    ASSERT_EQ(dialogs.prompts().size(), 1u);
    EXPECT_TRUE(dialogs.prompts()[0].contains("Data.txt")) << "the system's error with the file's name";
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
}

// A real run recorded to a disk with no room left, replacing and appending: the user reads the
// system's error with the file's name, the old file is whole, and both loops can start again.
TEST_F(Tsr63101File, AFullDiskKeepsTheOldFileAndSaysWhy) {
    testsupport::SmallDisk disk;
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    frmTSR63101& w = open();
    clickRow(w.Lst63101_Mode, 2);
    run(w.cmdCollectData, w.cmdStopData, 30);
    const QString path = disk.path("Data.txt");
    const QByteArray before = "Seq,Lux,Integration,Mode 00,old run\r\n";
    // Written before the disk is filled, since afterwards there would be no room for it.
    ASSERT_TRUE(testsupport::SmallDisk::put(path, before));
    disk.fill();
    // Replace runs first and has to leave the old content whole, because the append pass compares
    // with the same bytes.
    for (int append = 0; append <= 1; ++append) {
        SCOPED_TRACE(append ? "append" : "replace");
        dialogs.clear();
        w.chkAppend->setValue(append);
        w.txtFilePath->setText(path);
        w.cmdStartRec->click();
        EXPECT_EQ(dialogs.prompts(),
                  std::vector<QString>{path + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC))});
        EXPECT_EQ(read(path), before);
        EXPECT_FALSE(w.Label18->text().contains("written"));
        EXPECT_TRUE(w.cmdCollectData->isEnabled());
        EXPECT_TRUE(w.cmdSample->isEnabled());
    }
    // No partial or temporary file may be left beside the old one.
    EXPECT_EQ(disk.files(), QStringList{"Data.txt"});
}

TEST_F(Tsr63101File, BrowseAsksForTheRecordingFile) {
    frmTSR63101& w = open();
    EXPECT_TRUE(w.txtFilePath->text().endsWith("/Data.txt"));
    const QString before = w.txtFilePath->text();
    // An empty answer is the user cancelling the dialog, which must keep the path.
    dialogs.answerOpen(std::nullopt);
    w.cmdBrowse->click();
    EXPECT_EQ(w.txtFilePath->text(), before);
    dialogs.answerOpen(QStringLiteral("/tmp/run.txt"));
    w.cmdBrowse->click();
    EXPECT_EQ(w.txtFilePath->text(), "/tmp/run.txt");
    // Fatal because back() on an empty list is undefined.
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().title, "Select File For Recording");
}

}  // namespace
}  // namespace t101test
