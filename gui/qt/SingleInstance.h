// SPDX-License-Identifier: GPL-3.0-or-later
// One window per settings folder. The first run of a settings folder holds
// a lock and listens on a local socket named after the user and the folder
// (platform/Instance.h); a later start finds it, hands over its files and
// ends. A run of another settings folder has a socket of its own and runs
// beside it.
#pragma once

#include "platform/Instance.h"

#include <QObject>
#include <QSocketNotifier>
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

    using Role = plat::InstanceChannel::Role;
    // Decides the role; waits at most `waitMs` for a running window that is
    // still starting. The first run hears later starts from here on.
    Role claim(const std::vector<std::string>& files, int waitMs = 10000);

    // The socket's path (for messages and tests).
    QString socketPath() const { return QString::fromStdString(channel_.socketPath()); }

    // Called in the first run for each later start, with its files (which
    // are data from another process: the receiver checks them).
    std::function<void(const std::vector<std::string>& files)> onRequest;

private:
    plat::InstanceChannel channel_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace sorvqt
