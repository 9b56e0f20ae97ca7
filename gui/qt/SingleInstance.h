// SPDX-License-Identifier: GPL-3.0-or-later
// One window per settings folder. The first run of a settings folder holds
// a lock file and listens on a local socket named after the user and the
// folder; a later start finds it, hands over its files and ends. A run of
// another settings folder has a socket of its own and runs beside it.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvqt {

class SingleInstance : public QObject {
public:
    explicit SingleInstance(const std::string& settingsFolder);
    ~SingleInstance() override;

    enum class Role {
        First,      // no other run: this one shows the window
        HandedOver, // the running window took the files: this run ends
        NoAnswer,   // another run holds the folder but does not answer
    };
    // Decides the role; waits at most `waitMs` for a running window that is
    // still starting.
    Role claim(const std::vector<std::string>& files, int waitMs = 10000);

    // The socket's path (for messages and tests).
    const QString& socketPath() const { return path_; }

    // Called in the first run for each later start, with its files (which
    // are data from another process: the receiver checks them).
    std::function<void(const std::vector<std::string>& files)> onRequest;

private:
    bool listen();
    void accept();

    QString path_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// The socket's path for a settings folder: $XDG_RUNTIME_DIR (else the
// temporary folder) + "/sorvane2004-" + user + "-" + a digest of the folder.
QString instanceSocketPath(const std::string& settingsFolder);

} // namespace sorvqt
