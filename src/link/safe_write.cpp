#include "link/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A name beside the target that no other writer uses, hidden from a folder listing.
QByteArray besideName(const QByteArray& target) {
    static std::atomic<unsigned> counter{0};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    return dir + '.' + name + '.' + QByteArray::number(static_cast<qlonglong>(::getpid())) + '-' +
           QByteArray::number(counter.fetch_add(1)) + ".tmp";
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
    // A link is followed, so the file it names is replaced and the link stays.
    const QFileInfo info(path);
    const QString real = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    const QByteArray target = QFile::encodeName(real);

    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return systemText(EISDIR);
    // The rename could replace a file that refuses writes; it must refuse here as well.
    if (exists && ::access(target.constData(), W_OK) != 0) return systemText(errno);

    const QByteArray beside = besideName(target);
    const int fd = ::open(beside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

}  // namespace lnk
