// The setup-file writers: their lines exactly, and a failed write that leaves the old file alone.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "link/setup_file_writers.h"
#include "support/small_disk.h"

namespace {

// A board file without any control lines equals these 129 bytes exactly, so this constant doubles
// as the whole expected file in the first test.
const QByteArray kComments =
    "; TSR7846X/3 Applications Board setup file\r\n"
    "; Note: semicolon denotes a comment.\r\n"
    "; type In-Out: i out_chan in_chan gain enable\r\n";

// A file that cannot be opened reads as "<missing>", which keeps an absent file distinct from an
// empty one; the empty register file test depends on that difference.
QByteArray Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Returns void because ASSERT_TRUE needs it. A failed open leaves just this helper, and the
// calling test runs on. WriteOnly truncates, and the QFile destructor flushes and closes.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Writes beyond `bytes` fail as on a full disk, for the life of the object.
class DiskFullAfter {
public:
    // Lowers the soft limit and keeps the hard one, so the destructor may raise it again without
    // privileges. The limit is process-wide: any other file grown past it meanwhile fails too, so
    // keep the object's scope tight.
    explicit DiskFullAfter(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        // By default SIGXFSZ kills the process. With the signal ignored, the write returns EFBIG
        // instead, which the writer can report.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~DiskFullAfter() {
        // The limit goes back before the signal handler, so there is no moment when a large write
        // could raise a fatal SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// A window with every control the board setup file reads, inside a frame as a real window
// would hold them. Leave out one control by name to see where the file stops.
std::unique_ptr<QWidget> BoardWindow(const QString& missing = {}) {
    // The returned window owns the whole tree: the frame is its child, and addWidget gives the
    // controls to the frame. The controls are therefore grandchildren of the window, and a search
    // of direct children would miss them.
    auto window = std::make_unique<QWidget>();
    auto* frame = new QGroupBox("Board", window.get());
    auto* layout = new QVBoxLayout(frame);
    auto add = [&](QWidget* w, const QString& name) {
        // The control has no parent yet at this point, so nothing else would free it.
        if (name == missing) {
            delete w;
            return;
        }
        w->setObjectName(name);
        layout->addWidget(w);
    };
    auto toggle = [](const QString& caption, bool on) {
        auto* b = new QPushButton(caption);
        b->setCheckable(true);
        b->setChecked(on);
        return b;
    };
    for (int i = 0; i < 32; ++i) {
        const QString n = QString::number(i);
        // Input channels repeat 0 to 7, so channel 31 shows 7. The "%1" in channel 2 would be
        // swallowed or replaced if a line were built by repeated QString::arg calls.
        add(new QLineEdit(i == 2 ? "%1" : QString::number(i % 8)), "txtIn4out(" + n + ")");
        // The gain buttons stay unchecked, yet "x10" is expected for odd channels: it is the
        // caption that reaches the file, not the checked state.
        add(toggle(i % 2 ? "x10" : "x1", false), "tbGain(" + n + ")");
        auto* enable = new QCheckBox("Out");
        // Multiples of three are enabled, so channels 0, 3 and 30 end in 1, while 4 and 31 end in
        // 0.
        enable->setChecked(i % 3 == 0);
        add(enable, "tbOutenable(" + n + ")");
    }
    add(toggle("Power", true), "tbPower");
    add(toggle("OE", false), "tbOe");
    add(new QLineEdit("12"), "txtBroadcastchan");
    add(toggle("Broadcast", true), "tbBroadcast");
    add(toggle("Clamp", false), "tbClamp");
    return window;
}

class SetupFileWriters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The save tables outlive a test, so a line count left by one would change the register
        // file of the next. They are reset on both sides of the test body.
        lnk::ResetSaveTables();
    }
    void TearDown() override { lnk::ResetSaveTables(); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Nothing but the named files: no temporary file left behind.
    void ExpectOnly(const QStringList& names) const {
        // entryList sorts by name by default, so the expected names must be given in that order.
        // Hidden is included because a leftover temporary file may start with a dot.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), names);
    }
    QTemporaryDir dir;
};

// ---- board setup file ------------------------------------------------------------------------

TEST_F(SetupFileWriters, BoardFileOfAWindowWithoutTheControlsIsTheThreeCommentLines) {
    QWidget plain;
    const QString path = Path("TSR63103.tsr");
    // 5000 bytes are far more than the new content, so any tail of the old file would show in the
    // comparison.
    Write(path, QByteArray(5000, 'x'));  // an older, longer file is replaced

    const lnk::WriteOutcome r = lnk::WriteBoardSetupFile(path, &plain);

    EXPECT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Read(path), kComments);
    // A null window gives the same result as a window without the controls: success, with the
    // comment lines alone.
    EXPECT_TRUE(lnk::WriteBoardSetupFile(path, nullptr).Ok);
    EXPECT_EQ(Read(path), kComments);
    ExpectOnly({"TSR63103.tsr"});
}

TEST_F(SetupFileWriters, BoardFileWithEveryControlHasAllItsLines) {
    auto window = BoardWindow();
    const QString path = Path("board.tsr");

    ASSERT_TRUE(lnk::WriteBoardSetupFile(path, window.get()).Ok);

    const QList<QByteArray> lines = Read(path).split('\n');
    // The 45 lines are 3 comments, 32 channels and 10 lines for the five common settings. The
    // split adds an empty piece after the final line feed, hence 46.
    ASSERT_EQ(lines.size(), 46);  // 45 lines and nothing after the last line end
    EXPECT_EQ(lines.back(), "");
    for (int k = 0; k < 45; ++k) EXPECT_TRUE(lines[k].endsWith('\r')) << "line " << k + 1;
    auto line = [&](int number) { return lines[number - 1].chopped(1); };
    EXPECT_EQ(line(3), "; type In-Out: i out_chan in_chan gain enable");
    EXPECT_EQ(line(4), "i 0 0 x1 1");
    EXPECT_EQ(line(5), "i 1 1 x10 0");
    EXPECT_EQ(line(6), "i 2 %1 x1 0");  // texts are taken as they stand
    EXPECT_EQ(line(7), "i 3 3 x10 1");
    EXPECT_EQ(line(35), "i 31 7 x10 0");
    const QByteArray tail[] = {"; type Power: p on",
                               "p 1",
                               "; type Common OE: o enable",
                               "o 0",
                               "; type Broadcast in: b chan",
                               "b 12",
                               "; type Broadcast Enable: e enable",
                               "e 1",
                               "; type Clamp Enable: c enable",
                               "c 0"};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(line(36 + k), tail[k]);
}

TEST_F(SetupFileWriters, BoardFileEndsAtTheFirstMissingControl) {
    struct Case {
        const char* missing;
        int lines;
        const char* last;
    };
    // A channel line is written whole or not at all: without tbGain(5), channels 0 to 4 remain, 3
    // + 5 = 8 lines. A common setting's heading goes out before its control is looked up, so
    // without tbPower the file has 3 + 32 + 1 = 36 lines.
    const Case cases[] = {
        {"txtIn4out(0)", 3, "; type In-Out: i out_chan in_chan gain enable"},
        {"tbGain(5)", 8, "i 4 4 x1 0"},
        {"tbOutenable(31)", 34, "i 30 6 x1 1"},
        {"tbPower", 36, "; type Power: p on"},
        {"tbClamp", 44, "; type Clamp Enable: c enable"},
    };
    for (const Case& c : cases) {
        auto window = BoardWindow(c.missing);
        const QString path = Path("board.tsr");
        // A missing control shortens the file but still counts as success.
        ASSERT_TRUE(lnk::WriteBoardSetupFile(path, window.get()).Ok) << c.missing;
        QList<QByteArray> lines = Read(path).split('\n');
        lines.removeLast();
        ASSERT_EQ(lines.size(), c.lines) << c.missing;
        EXPECT_EQ(lines.back(), QByteArray(c.last) + '\r') << c.missing;
    }
}

// ---- register save file ----------------------------------------------------------------------

TEST_F(SetupFileWriters, RegisterFileOfTheEmptyTablesIsEmpty) {
    const QString fresh = Path("I2C_General.tsr"), old = Path("old.tsr");
    Write(old, "I2C_General\r\n88\r\n00,Command,00,00\r\n");

    EXPECT_TRUE(lnk::SaveRegisterFile(fresh, nullptr).Ok);
    EXPECT_TRUE(lnk::SaveRegisterFile(old, nullptr).Ok);

    EXPECT_EQ(Read(fresh), "");
    EXPECT_EQ(Read(old), "");
    ExpectOnly({"I2C_General.tsr", "old.tsr"});
}

TEST_F(SetupFileWriters, RegisterFileWritesTextsAndRegisterLines) {
    lnk::RegisterSaveTables& t = lnk::SaveTables();
    // Fourteen lines cross both borders of the format: 1 to 3 are bare text, 4 to 13 carry
    // register and data, and 14 is bare again.
    t.SaveLineCount = 14;
    for (int i = 1; i <= 14; ++i) {
        t.SaveLineText[i] = "text" + QString::number(i);
        // The data 0xF0 + i marks a record's own byte: F4 and FD survive in records 4 and 13,
        // while F5 to FC must not appear in the file.
        t.SaveRegRec[i] = {uint8_t(i), uint8_t(0xF0 + i)};
    }
    // Byte k belongs to record 5 + k, so 0x0A goes to record 5 and 0x11 to record 12.
    for (int k = 0; k < 8; ++k) t.SaveDataBytes[k] = uint8_t(0x0A + k);

    ASSERT_TRUE(lnk::SaveRegisterFile(Path("regs.tsr"), nullptr).Ok);

    EXPECT_EQ(Read(Path("regs.tsr")),
              "text1\r\ntext2\r\ntext3\r\n"
              "04h,F4h,text4\r\n"  // record 4 keeps its own data byte
              "05h,0Ah,text5\r\n06h,0Bh,text6\r\n07h,0Ch,text7\r\n08h,0Dh,text8\r\n"
              "09h,0Eh,text9\r\n0Ah,0Fh,text10\r\n0Bh,10h,text11\r\n0Ch,11h,text12\r\n"
              "0Dh,FDh,text13\r\n"
              "text14\r\n");
    // Saving also changes the shared table, so a caller that reads records 5 to 12 afterwards
    // finds the data bytes there.
    EXPECT_EQ(t.SaveRegRec[5].Data, 0x0A);  // the data bytes went into records 5..12
    EXPECT_EQ(t.SaveRegRec[12].Data, 0x11);
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(SetupFileWriters, MissingFolderIsReportedAndCreatesNothing) {
    const QString path = Path("no/such/folder/x.tsr");
    const lnk::WriteOutcome board = lnk::WriteBoardSetupFile(path, nullptr);
    const lnk::WriteOutcome regs = lnk::SaveRegisterFile(path, nullptr);
    EXPECT_FALSE(board.Ok);
    EXPECT_FALSE(board.Message.isEmpty());
    EXPECT_FALSE(regs.Ok);
    EXPECT_FALSE(regs.Message.isEmpty());
    ExpectOnly({});
}

TEST_F(SetupFileWriters, FullDiskKeepsTheOldFile) {
    const QByteArray before = "the file as it was\r\n";
    const QString board = Path("board.tsr"), regs = Path("regs.tsr");
    Write(board, before);
    Write(regs, before);
    lnk::RegisterSaveTables& t = lnk::SaveTables();
    // Larger than the file's write buffer, so the failure shows in a write, not only at the end.
    t.SaveLineCount = 200;
    // Texts are indexed from 1. With their line ends, 200 texts of 120 characters make at least
    // 24,400 bytes.
    for (int i = 1; i <= 200; ++i) t.SaveLineText[i] = QString(120, 'r');

    lnk::WriteOutcome b, r;
    {
        // The 64 bytes leave room for the 20-byte old content but not for the 129 bytes of
        // comments, so even a null window makes the board writer fail. The block lifts the limit
        // before results are checked and files read back.
        DiskFullAfter full(64);
        b = lnk::WriteBoardSetupFile(board, nullptr);
        r = lnk::SaveRegisterFile(regs, nullptr);
    }

    // The system's own reason, as a full disk gives "No space left on device".
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_FALSE(b.Ok);
    EXPECT_EQ(b.Message, tooLarge);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, tooLarge);
    EXPECT_EQ(Read(board), before);
    EXPECT_EQ(Read(regs), before);
    ExpectOnly({"board.tsr", "regs.tsr"});
}

// Both files are small enough to sit in a write buffer until the last flush: on a real full disk
// only that flush fails, and the old file must still be there as it was.
TEST_F(SetupFileWriters, ARealFullDiskKeepsBothOldFiles) {
    testsupport::SmallDisk disk;
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const QByteArray before = "the file as it was\r\n";
    const QString board = disk.path("board.tsr"), regs = disk.path("regs.tsr");
    ASSERT_TRUE(disk.put(board, before));
    ASSERT_TRUE(disk.put(regs, before));
    lnk::RegisterSaveTables& t = lnk::SaveTables();
    t.SaveLineCount = 4;
    for (int i = 1; i <= 4; ++i) t.SaveLineText[i] = "line" + QString::number(i);
    // Filling comes last, since the old files need room on the disk first.
    disk.fill();

    // The temporary window lives until the end of this full statement, so the pointer stays valid
    // throughout the call.
    const lnk::WriteOutcome b = lnk::WriteBoardSetupFile(board, BoardWindow().get());
    const lnk::WriteOutcome r = lnk::SaveRegisterFile(regs, nullptr);

    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
    EXPECT_FALSE(b.Ok);
    EXPECT_EQ(b.Message, full);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, full);
    EXPECT_EQ(Read(board), before);
    EXPECT_EQ(Read(regs), before);
    EXPECT_EQ(disk.files(), (QStringList{"board.tsr", "regs.tsr"}));
}

TEST_F(SetupFileWriters, ADeviceFailingPartWayKeepsTheOldFile) {
    const QByteArray before = "the file as it was\r\n";
    const QString board = Path("board.tsr"), regs = Path("regs.tsr");
    Write(board, before);
    Write(regs, before);
    lnk::SaveTables().SaveLineCount = 4;
    lnk::WriteOutcome b, r;
    {
        testsupport::FailingDevice device(40, EIO);
        b = lnk::WriteBoardSetupFile(board, BoardWindow().get());
        r = lnk::SaveRegisterFile(regs, nullptr);
    }
    EXPECT_EQ(b.Message, QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(r.Message, QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(Read(board), before);
    EXPECT_EQ(Read(regs), before);
    ExpectOnly({"board.tsr", "regs.tsr"});
}

TEST_F(SetupFileWriters, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const QByteArray before = "the file as it was\r\n";
    const QString path = Path("board.tsr");
    Write(path, before);
    // The file itself stays writable, so overwriting it in place would succeed. The expected
    // failure shows that the writer needs to create something in the folder. ExeOwner is kept so
    // that the file can still be reached.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);

    const lnk::WriteOutcome r = lnk::WriteBoardSetupFile(path, nullptr);

    // Write permission returns before the checks, because QTemporaryDir cannot delete the file
    // from a read-only folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Message.isEmpty());
    EXPECT_EQ(Read(path), before);
}

TEST_F(SetupFileWriters, MoreLinesThanTheTablesHoldIsAnErrorThatKeepsTheOldFile) {
    const QString path = Path("regs.tsr");
    Write(path, "old\r\n");
    // Line n uses index n, so the last usable line is kLines - 1 and a count of kLines is already
    // one too many.
    lnk::SaveTables().SaveLineCount = lnk::RegisterSaveTables::kLines;

    const lnk::WriteOutcome r = lnk::SaveRegisterFile(path, nullptr);

    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Subscript out of range");
    // The lines before the bad index are valid, yet none of them may reach the old file.
    EXPECT_EQ(Read(path), "old\r\n");
    ExpectOnly({"regs.tsr"});
}

}  // namespace
