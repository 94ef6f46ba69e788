// Full-disk helpers for the file writers' tests.
//
// SmallDisk: a real file system of a few kilobytes (a tmpfs mounted on a fresh folder) that a
// test fills to the last byte, so a writer meets ENOSPC where the kernel really gives it: in a
// write, or only in the final flush of a buffered file. Mounting needs root, or a user and mount
// namespace (run the test program under `unshare -rm`); without either the test skips.
//
// FailingDevice: the safe-write routine's device calls replaced, so a write stops part-way with
// an error (or the flush to the disk fails) on any machine.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "link/safe_write.h"

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(int kilobytes = 16) {
        if (!root_.isValid()) {
            why_ = "no temporary folder";
            return;
        }
        const QByteArray where = QFile::encodeName(root_.path());
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("cannot mount a small tmpfs (") + std::strerror(errno) +
                   "); run as root or under `unshare -rm` to test a real full disk";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(root_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    QString path(const QString& name) const { return root_.filePath(name); }

    // Puts a file on the disk.
    static bool put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
    }
    // Takes every free byte with a filler file, so the next data written anywhere fails.
    void fill() const {
        const int fd =
            ::open(QFile::encodeName(path(kFiller)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }
    // The files on the disk besides the filler, hidden ones included.
    QStringList files() const {
        QStringList all = QDir(root_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        all.removeAll(kFiller);
        return all;
    }

private:
    static inline const QString kFiller = QStringLiteral("filler");
    QTemporaryDir root_;
    bool mounted_ = false;
    std::string why_;
};

// While alive, writes through the safe-write routine stop after `goodBytes` bytes with
// `error`; with failSync the flush to the disk fails (EIO) instead.
class FailingDevice {
public:
    explicit FailingDevice(qsizetype goodBytes, int error = ENOSPC, bool failSync = false) {
        left_ = failSync ? -1 : goodBytes;
        error_ = error;
        lnk::SetFileDeviceCalls({failSync ? &::write : &write, failSync ? &sync : nullptr});
    }
    ~FailingDevice() { lnk::SetFileDeviceCalls({}); }
    FailingDevice(const FailingDevice&) = delete;
    FailingDevice& operator=(const FailingDevice&) = delete;

private:
    static ssize_t write(int fd, const void* data, size_t size) {
        if (left_ <= 0) {
            errno = error_;
            return -1;
        }
        const size_t n = std::min(size, static_cast<size_t>(left_));
        const ssize_t done = ::write(fd, data, n);
        if (done > 0) left_ -= done;
        return done;
    }
    static int sync(int) {
        errno = EIO;
        return -1;
    }
    static inline qsizetype left_ = 0;
    static inline int error_ = ENOSPC;
};

}  // namespace testsupport
