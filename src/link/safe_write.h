// The one way this program writes a file: the new content goes into a file beside the target,
// every write and the flush to the disk are checked, and only a complete file replaces the
// target. On any failure the target keeps its old bytes and the file beside it is removed.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace lnk {

// Writes content to path. nullopt on success, else the system's description of the failure
// ("No space left on device"), without the file's name.
// A target that exists and, its links followed, is no regular file (a folder, a named pipe, a
// device) is refused before anything is opened.
std::optional<QString> SafeWriteFile(const QString& path, const QByteArray& content);
// The same with the file's old content in front of content (content alone where there is no
// file yet); the old content is read without waiting on what is no regular file.
std::optional<QString> SafeAppendFile(const QString& path, const QByteArray& content);

// The text a user sees for a failed write: the file's name, then the system's description.
QString FileErrorText(const QString& path, const QString& error);

// The calls that move bytes to the device, replaceable so a test can make a device fail part-way
// (a write that stops short, a flush that fails). nullptr restores the system's calls.
struct FileDeviceCalls {
    ssize_t (*write)(int fd, const void* data, size_t size) = nullptr;
    int (*fsync)(int fd) = nullptr;
};
void SetFileDeviceCalls(FileDeviceCalls calls);

}  // namespace lnk
