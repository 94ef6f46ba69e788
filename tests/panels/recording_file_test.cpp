// "Write to Disk" in every sensor window, driven as a user drives it: a spreadsheet cell pasted
// into the interval box cannot break the file's header, a target that is no regular file (a
// named pipe, a folder, a device) is refused at once with its reason, and a long file name the
// folder accepts is written, also where the disk is full (the old file kept).
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <iostream>

#include "every_window.h"
#include "panels/common/measurement_file.h"
#include "support/reveal.h"
#include "support/small_disk.h"
#include "support/window_input.h"

namespace {

namespace ti = testsupport;
using everywin::EveryWindowFixture;

// An unopenable file gives "<missing>", so a failed write never compares equal to the content a
// test expects, and an empty file stays distinct from an absent one.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each case stores a run with openWithRun(), saves it through the window's own controls with
// writeTo(), then checks the prompts, the status label and what lies on the disk.
class RecordingFile : public EveryWindowFixture {
protected:
    void SetUp() override {
        EveryWindowFixture::SetUp();
        // The header carries the date and time, so a fixed clock makes two writes of the same run
        // byte for byte equal; the append check relies on that.
        panels::SetMeasurementClock([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        // The clock is set through a free function and would outlast this fixture, so it is taken
        // out before the base tears down.
        panels::SetMeasurementClock(nullptr);
        EveryWindowFixture::TearDown();
    }
    // The window with a run of 30 samples stored, as a collection leaves it.
    QWidget& openWithRun() {
        QWidget& w = openKind();
        panels::PanelStateRec& P = panels::PanelState();
        // The file leaves out the first 11 samples, so 30 stored samples give 19 data lines,
        // numbered 0 to 18.
        P.SampleCount = 30;
        for (int k = 0; k < 30; ++k) P.SampleBuf[k] = 1000 + k;
        return w;
    }
    // The user clicks into the path box and gives the target, ticks or clears Append, and clicks
    // "Write to Disk".
    void writeTo(QWidget& w, const QString& path, bool append) {
        auto* box = control<QLineEdit>(w, "txtFilePath");
        showing(w, box);
        ti::ClickShown(box);
        ti::Settle();
        box->setText(path);
        auto* check = control<QCheckBox>(w, "chkAppend");
        showing(w, check);
        // A click toggles the box, so it is clicked only when its state differs from the wanted
        // one.
        if (check->isChecked() != append) {
            ti::ClickShown(check);
            ti::Settle();
        }
        // A failed ASSERT leaves only this helper, before "Write to Disk" is clicked; the calling
        // test carries on.
        ASSERT_EQ(check->isChecked(), append);
        // Cleared just before the click, so the prompts a test reads afterwards come from the
        // write alone.
        dialogs.clear();
        auto* write = control<QAbstractButton>(w, "cmdStartRec");
        showing(w, write);
        ti::ClickShown(write);
        ti::Settle();
    }
    QString status(QWidget& w) { return control<QLabel>(w, "Label18")->text(); }

    QTemporaryDir dir;
};

TEST_P(RecordingFile, APastedLineEndNeverReachesTheHeader) {
    QWidget& w = openWithRun();
    auto* interval = control<QLineEdit>(w, "txtInterval");
    showing(w, interval);
    ti::ClickShown(interval);
    // Selects the old text, so that the paste replaces it instead of adding to it.
    ti::WindowKey(interval, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("7\r\nEND\r\n 0, 99999, 1"));
    ti::WindowKey(interval, Qt::Key_V, Qt::ControlModifier);
    // The box drops both line ends and keeps the rest: "7", "END" and " 0, 99999, 1" join into one
    // line.
    EXPECT_EQ(interval->text(), "7END 0, 99999, 1");

    const QString path = dir.filePath("Data.txt");
    writeTo(w, path, false);
    EXPECT_TRUE(dialogs.prompts().empty());
    const QList<QByteArray> lines = Read(path).split('\n');
    // The header, 19 data lines, END, and nothing after the last line end.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_TRUE(lines[0].startsWith("Seq,Lux,Integration,")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(",Interval 7END 0, 99999, 1, ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(", Qty 19\r")) << lines[0].toStdString();
    for (int i = 1; i <= 19; ++i) {
        EXPECT_TRUE(lines[i].startsWith(" " + QByteArray::number(i - 1) + ",")) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].contains("99999")) << lines[i].toStdString();
    }
    EXPECT_EQ(lines[20], "END\r");
    EXPECT_EQ(lines[21], "");
    // The one '\r' is the line's own ending; a second would be a line end carried in from a field.
    for (const QByteArray& l : lines) EXPECT_EQ(l.count('\r'), l.isEmpty() ? 0 : 1) << l.toStdString();
}

TEST_P(RecordingFile, ATargetThatIsNoFileIsRefusedAtOnceWithOrWithoutAppend) {
    QWidget& w = openWithRun();
    const QString fifo = dir.filePath("pipe"), link = dir.filePath("link"), folder = dir.filePath("folder"),
                  device = dir.filePath("device");
    // Opening a pipe for writing normally blocks until a reader appears, and none ever does here,
    // so a write that simply opened its target would hang the window.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(fifo, link));  // followed: the pipe itself
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        QString path;
        const char* why;
    };
    std::vector<Case> cases = {{fifo, "Is a named pipe, not a file"},
                               {link, "Is a named pipe, not a file"},
                               {folder, "Is a directory"}};
    // A device node of its own (the null device's numbers), never the system's: only where the
    // test may make one.
    const bool node = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (node) cases.push_back({device, "Is a device, not a file"});
    for (const Case& c : cases) {
        for (const bool append : {false, true}) {
            SCOPED_TRACE(c.path.toStdString() + (append ? ", append" : ""));
            // Emptied first, so a "written" found below can only come from this attempt.
            control<QLabel>(w, "Label18")->clear();
            writeTo(w, c.path, append);
            EXPECT_EQ(dialogs.prompts(), std::vector<QString>{c.path + ": " + c.why});
            EXPECT_FALSE(status(w).contains("written"));
            // A refusal must leave the window usable, with a new collection still possible.
            EXPECT_TRUE(control<QAbstractButton>(w, "cmdCollectData")->isEnabled());
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    if (node) {
        ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";
    }
    // The names are in sorted order, hence "device" in front. QDir::System is needed to list pipes
    // and devices, and an exact match also rules out leftover temporary files.
    QStringList left = {"folder", "link", "pipe"};
    if (node) left.prepend("device");
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        left);
}

TEST_P(RecordingFile, ALongFileNameIsWrittenAndAFullDiskKeepsItsOldContent) {
    QWidget& w = openWithRun();
    const long most = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(most, 20);
    // Fills the folder's limit exactly: with a limit of 255, 251 letters plus ".txt". A helper
    // file named by adding a suffix to this name would not fit.
    const QString name = QString(int(most) - 4, QLatin1Char('d')) + QStringLiteral(".txt");
    const QString path = dir.filePath(name);
    writeTo(w, path, false);
    EXPECT_TRUE(dialogs.prompts().empty())
        << (dialogs.prompts().empty() ? "" : dialogs.prompts()[0].toStdString());
    const QByteArray once = Read(path);
    EXPECT_TRUE(once.startsWith("Seq,")) << once.left(40).toStdString();
    writeTo(w, path, true);
    EXPECT_TRUE(dialogs.prompts().empty());
    // Append adds the whole run again, header and END included, after the untouched first one.
    EXPECT_EQ(Read(path), once + once);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});

    testsupport::SmallDisk disk;
    // Returns instead of using GTEST_SKIP, which would report the whole case as skipped although
    // its first half has run.
    if (!disk.ok()) {
        std::cout << "[ SKIPPED  ] real full disk: " << disk.why() << "\n";
        return;
    }
    const QString full = disk.path(name);
    const QByteArray before = "Seq,Lux,Integration,old run\r\n 0, 5, 1\r\nEND\r\n";
    // The old file has to be in place before the disk is filled, as there is no room for it
    // afterwards.
    ASSERT_TRUE(testsupport::SmallDisk::put(full, before));
    disk.fill();
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "replace");
        writeTo(w, full, append);
        // The reason is taken from strerror, so the expected text follows the system's wording and
        // locale.
        EXPECT_EQ(dialogs.prompts(),
                  std::vector<QString>{full + ": " + QString::fromLocal8Bit(std::strerror(ENOSPC))});
        EXPECT_EQ(Read(full), before);
    }
    // Neither failed attempt may leave a partial or temporary file beside the old one.
    EXPECT_EQ(disk.files(), QStringList{name});
}

LUXBENCH_EVERY_WINDOW(RecordingFile);

TEST(MeasurementHeader, TheWriterKeepsEveryFieldOnTheHeaderLine) {
    // Of 13 samples the first 11 are left out, so only 5 and 6 are written, numbered from 0, with
    // "Qty 2". The same buffer serves both value columns, hence "5, 5" and "6, 6".
    const int32_t buf[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6};
    const QByteArray text =
        panels::MeasurementText(QStringLiteral("Reg0:&h0\r\n0 :Reg1 &h40"), QStringLiteral("10\r\nEND\r\n"),
                                QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)), buf, buf, 13);
    // Line ends vanish without a space in their place: "&h0", a line end and "0 :Reg1" become
    // "&h00 :Reg1", and the interval becomes "10END".
    EXPECT_EQ(text,
              "Seq,Lux,Integration,Reg0:&h00 :Reg1 &h40,Interval 10END, 12-17-2026,14:05:09, Qty 2\r\n"
              " 0, 5, 5\r\n 1, 6, 6\r\nEND\r\n");
}

}  // namespace
