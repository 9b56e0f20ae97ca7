// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/SingleInstance.h"

namespace sorvqt {

// Lets the first run of a settings folder receive the files of later starts, by watching the
// channel's listening socket from the Qt event loop once claim has decided the role.
SingleInstance::SingleInstance(const std::string& settingsFolder) : channel_(plat::instanceSocketPath(settingsFolder))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(const std::vector<std::string>& files, int waitMs)
{
    const Role role = channel_.claim(files, waitMs);
    if (role == Role::First && channel_.listenHandle() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(channel_.listenHandle(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            std::vector<std::string> files;
            // One wake-up can stand for several starts, so requests are taken until none is left.
            while (channel_.takeRequest(files))
                if (onRequest)
                    onRequest(files);
        });
    }
    return role;
}

} // namespace sorvqt
