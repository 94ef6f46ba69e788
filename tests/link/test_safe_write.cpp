// The safe-write routine below every file the program writes: a complete file or the old one,
// never a cut one, and nothing left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "link/safe_write.h"
#include "support/small_disk.h"

namespace {

using testsupport::FailingDevice;
using testsupport::SmallDisk;

// A file that cannot be opened gives a marker instead of empty bytes, so a lost file is not
// mistaken for an emptied one.
QByteArray Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Expected errors come from the system's own text for the code, so the tests do not depend on the
// language it is set to.
QString Text(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

const QByteArray kOld = "the file as it was\r\n";

TEST(SafeWrite, WritesTheWholeContentAndKeepsTheFilesMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    const QByteArray big(300000, 'x');  // many device writes
    EXPECT_EQ(lnk::SafeWriteFile(path, big), std::nullopt);
    EXPECT_EQ(Read(path), big);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // The new content is far shorter than the old, so any leftover tail would show, and the mode
    // set just before must survive the replacement.
    EXPECT_EQ(lnk::SafeWriteFile(path, "short"), std::nullopt);
    EXPECT_EQ(Read(path), "short");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Hidden files are listed too, so a leftover helper file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

TEST(SafeWrite, ALinkStaysALinkToTheNewContent) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt"), link = dir.filePath("link.txt");
    ASSERT_TRUE(SmallDisk::put(real, kOld));
    ASSERT_TRUE(QFile::link(real, link));
    // Putting a new file in place under the link's own name would turn the link into a plain file
    // and leave real.txt old, so the link has to be followed first.
    EXPECT_EQ(lnk::SafeWriteFile(link, "new"), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(real), "new");
}

TEST(SafeWrite, ADeviceFailingPartWayKeepsTheOldFileAndLeavesNothingBeside) {
    struct Case {
        const char* name;
        // How many bytes the device takes before it fails with `error`.
        qsizetype goodBytes;
        int error;
        bool failSync;
    };
    const Case cases[] = {
        {"disk full at once", 0, ENOSPC, false},
        {"disk full part-way", 5000, ENOSPC, false},
        {"device error part-way", 100, EIO, false},
        {"flush to the disk fails", 0, EIO, true},
    };
    // 20000 bytes is more than any goodBytes above, so a limit of 5000 is hit with part of the
    // content already written.
    const QByteArray content(20000, 'n');
    for (const Case& c : cases) {
        // Both starts matter: with an old file its bytes must survive, and without one no partial
        // file may appear under the name.
        for (bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", over an old file" : ", new file"));
            QTemporaryDir dir;
            const QString path = dir.filePath("data.txt");
            if (existed) {
                ASSERT_TRUE(SmallDisk::put(path, kOld));
            }
            std::optional<QString> error;
            {
                // The failing device lives only in this block, so the checks after it read the
                // folder under normal conditions.
                FailingDevice device(c.goodBytes, c.error, c.failSync);
                error = lnk::SafeWriteFile(path, content);
            }
            // The error of the step that failed must come through unchanged, not one raised by the
            // clean-up after it.
            EXPECT_EQ(error, Text(c.error));
            EXPECT_EQ(Read(path), existed ? kOld : QByteArray("<missing>"));
            const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(left, existed ? QStringList{"data.txt"} : QStringList{});
        }
    }
}

TEST(SafeWrite, PlacesThatCannotTakeTheFileSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("adir"));
    // Missing folders are not created; the caller gets the system's error.
    EXPECT_EQ(lnk::SafeWriteFile(dir.filePath("no/such/x.txt"), "x"), Text(ENOENT));
    EXPECT_EQ(lnk::SafeWriteFile(dir.filePath("adir"), "x"), Text(EISDIR));
    // An empty path is reported like a missing file.
    EXPECT_EQ(lnk::SafeWriteFile(QString(), "x"), Text(ENOENT));
    // Only files are listed, so the folder made above does not count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST(SafeWrite, ARealFullDiskKeepsTheOldFileByteForByte) {
    SmallDisk disk;
    // Where the small disk cannot be set up, the test is skipped rather than failed.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const QString path = disk.path("data.txt");
    // The old file has to be stored before the disk is filled, as there is no room for it later.
    ASSERT_TRUE(SmallDisk::put(path, kOld));
    disk.fill();
    // Small enough for a buffered writer to hold it all until its last flush.
    EXPECT_EQ(lnk::SafeWriteFile(path, QByteArray(200, 'n')), Text(ENOSPC));
    // A new name must fail in the same way and leave no empty entry, which the file list below
    // checks.
    EXPECT_EQ(lnk::SafeWriteFile(disk.path("new.txt"), QByteArray(200, 'n')), Text(ENOSPC));
    EXPECT_EQ(Read(path), kOld);
    EXPECT_EQ(disk.files(), QStringList{"data.txt"});
}

// A target that is no regular file once its links are followed is refused before anything is
// opened: a pipe stays a pipe (an append would wait on it for ever), a device stays a device.
TEST(SafeWrite, ATargetThatIsNoFileIsRefusedAndLeftAsItIs) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe"), link = dir.filePath("link"), device = dir.filePath("device");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(fifo, link));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // The link is judged by what it points to, so it gets the pipe's message and not one about
    // links.
    std::vector<std::pair<QString, QString>> cases = {{fifo, "Is a named pipe, not a file"},
                                                      {link, "Is a named pipe, not a file"},
                                                      {dir.filePath("folder"), Text(EISDIR)}};
    // A node of its own in the test's folder, never the system's.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({device, "Is a device, not a file"});
    // Writing and appending share the same refusal, so each target is tried with both and must
    // give the same text.
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(lnk::SafeWriteFile(path, "x"), why);
        EXPECT_EQ(lnk::SafeAppendFile(path, "x"), why);
    }
    struct stat st {};
    // stat looks at the pipe without opening it; opening one for reading would block until a
    // writer came.
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').contains(".tmp"));
}

TEST(SafeWrite, AppendPutsTheNewContentBehindTheOld) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.txt");
    // Appending to a missing file creates it, so callers need no separate first write.
    EXPECT_EQ(lnk::SafeAppendFile(path, "first\r\n"), std::nullopt);  // no file yet
    EXPECT_EQ(lnk::SafeAppendFile(path, "second\r\n"), std::nullopt);
    EXPECT_EQ(Read(path), "first\r\nsecond\r\n");
    // The failed append is in another folder, and the list below shows that it left nothing in
    // this one.
    EXPECT_EQ(lnk::SafeAppendFile(dir.filePath("no/such/x.txt"), "x"), Text(ENOENT));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.txt"});
}

// Every name the folder accepts can be written: the file beside it has a short name of its own.
TEST(SafeWrite, TheLongestNameTheFolderTakesIsWritten) {
    QTemporaryDir dir;
    // The limit is asked of this very folder, as it depends on the file system. pathconf gives -1
    // when it has no answer, which the next check catches.
    const long most = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(most, 20);
    // The limit counts bytes; the plain letter takes one byte, so characters and bytes agree.
    const QString name(int(most), QLatin1Char('n'));
    const QString path = dir.filePath(name);
    EXPECT_EQ(lnk::SafeWriteFile(path, "a"), std::nullopt);
    // The append goes through the same long name, so it must not build a longer one from it
    // either.
    EXPECT_EQ(lnk::SafeAppendFile(path, "b"), std::nullopt);
    EXPECT_EQ(Read(path), "ab");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // One byte more is the system's to refuse.
    EXPECT_EQ(lnk::SafeWriteFile(path + "n", "a"), Text(ENAMETOOLONG));
}

TEST(SafeWrite, AnAppendOnARealFullDiskKeepsTheOldFile) {
    SmallDisk disk;
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // A 200-character name joins two hard cases: the helper file needs a name of its own, and
    // there is no room for the content.
    const QString path = disk.path(QString(200, QLatin1Char('d')));
    ASSERT_TRUE(SmallDisk::put(path, kOld));
    disk.fill();
    // An append that wrote straight into the file could leave some of the 200 bytes behind the old
    // ones; the old content must come back exact.
    EXPECT_EQ(lnk::SafeAppendFile(path, QByteArray(200, 'n')), Text(ENOSPC));
    EXPECT_EQ(Read(path), kOld);
    EXPECT_EQ(disk.files(), QStringList{QString(200, QLatin1Char('d'))});
}

// Filling in path and reason with chained QString::arg calls would go wrong here: once the path is
// in, its own %1 is the lowest marker and would take the reason. Both parts must go in without
// being scanned again.
TEST(SafeWrite, TheUsersTextNamesTheFileAsItIs) {
    EXPECT_EQ(lnk::FileErrorText("/tmp/a%1b%2.txt", "No space left on device"),
              "/tmp/a%1b%2.txt: No space left on device");
}

}  // namespace
