#pragma once

#include <QFile>
#include <QString>

namespace platform {

enum class AppendOpen {
    Opened,
    // Something else than a regular file stands at the path: a FIFO, a
    // device, a socket, a folder.
    NotARegularFile,
    Failed,
};

// Opens the regular file at path to append to, creating it when missing,
// without ever waiting: whatever else stands there is refused, also what
// takes its place while it is opened (a FIFO would block the open until a
// reader comes, a device would take the lines). A link is followed. On
// Opened, file holds the open file under path (write-only, append, text);
// otherwise it is closed, and on Failed errno tells why.
AppendOpen openToAppend(QFile& file, const QString& path);

} // namespace platform
