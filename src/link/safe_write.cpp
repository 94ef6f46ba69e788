#include "link/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace lnk {

namespace {

FileDeviceCalls gCalls;

ssize_t deviceWrite(int fd, const void* data, size_t size) {
    return gCalls.write ? gCalls.write(fd, data, size) : ::write(fd, data, size);
}
int deviceSync(int fd) {
    return gCalls.fsync ? gCalls.fsync(fd) : ::fsync(fd);
}

QString systemText(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

// A short write without errno is the device running out of room.
int lastError() {
    return errno != 0 ? errno : ENOSPC;
}

bool writeAll(int fd, const char* p, qsizetype left) {
    while (left > 0) {
        errno = 0;
        const ssize_t n = deviceWrite(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A name of its own beside the target, hidden from a folder listing. It does not grow with the
// target's name, so every name the folder accepts can be written.
QByteArray besideName(const QByteArray& target) {
    static std::atomic<unsigned> counter{0};
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + ".luxbench-" + QByteArray::number(static_cast<qlonglong>(::getpid())) +
           '-' + QByteArray::number(counter.fetch_add(1)) + ".tmp";
}

// What a user is told of a target that, its links followed, is no file: the rename would put a
// file in its place and an append would wait on it (a named pipe blocks its reader).
std::optional<QString> notAFile(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return systemText(EISDIR);
    if (S_ISFIFO(mode)) return QStringLiteral("Is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("Is a device, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("Is a socket, not a file");
    return QStringLiteral("Is not a file");
}

// The path the write goes to: a link is followed, so the file it names is replaced and the link
// stays.
QByteArray targetOf(const QString& path) {
    const QFileInfo info(path);
    return QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath() : path);
}

void syncFolder(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the file itself is on the disk already; the rename reaches it at the latest here
    ::close(fd);
}

}  // namespace

void SetFileDeviceCalls(FileDeviceCalls calls) {
    gCalls = calls;
}

QString FileErrorText(const QString& path, const QString& error) {
    return path + QStringLiteral(": ") + error;
}

std::optional<QString> SafeWriteFile(const QString& path, const QByteArray& content) {
    if (path.isEmpty()) return systemText(ENOENT);
    const QByteArray target = targetOf(path);

    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        if (auto why = notAFile(old.st_mode)) return why;
    }
    // The rename could replace a file that refuses writes; it must refuse here as well.
    if (exists && ::access(target.constData(), W_OK) != 0) return systemText(errno);

    QByteArray beside;
    int fd = -1;
    // A name left behind by an earlier run of the same process id is passed over.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        beside = besideName(target);
        fd = ::open(beside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return systemText(errno);

    int error = 0;
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (error == 0 && !writeAll(fd, content.constData(), content.size())) error = lastError();
    if (error == 0) {
        errno = 0;
        if (deviceSync(fd) != 0) error = lastError();
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(beside.constData(), target.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(beside.constData());
        return systemText(error);
    }
    syncFolder(target);
    return std::nullopt;
}

std::optional<QString> SafeAppendFile(const QString& path, const QByteArray& content) {
    if (path.isEmpty()) return systemText(ENOENT);
    const QByteArray target = targetOf(path);
    struct stat st {};
    if (::stat(target.constData(), &st) != 0) {
        if (errno != ENOENT) return systemText(errno);
        return SafeWriteFile(path, content);
    }
    if (auto why = notAFile(st.st_mode)) return why;
    // Opened without waiting, and looked at again once open: a pipe put in its place meanwhile
    // must not hold the program.
    const int fd = ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return systemText(errno);
    QByteArray all;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (auto why = notAFile(st.st_mode)) {
        ::close(fd);
        return why;
    }
    char block[65536];
    while (error == 0) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        all.append(block, n);
    }
    ::close(fd);
    if (error != 0) return systemText(error);
    all += content;
    return SafeWriteFile(path, all);
}

}  // namespace lnk
