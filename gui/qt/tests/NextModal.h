// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the next modal window from a timer, as a user would.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace sorvqt::testing {

// Runs `act` on the next modal window once it is on screen.
inline void onNextModal(const std::function<void(QWidget*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !m->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(m);
    });
    timer->start();
}

} // namespace sorvqt::testing
