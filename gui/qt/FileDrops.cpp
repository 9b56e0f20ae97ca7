// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/FileDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <string>
#include <vector>

namespace sorvqt {

namespace {

// Hands files dropped on a form window to its form. A filter on the window sees the drag events
// first and accepts a drag only when the form has an onDropFiles handler and localFiles finds a
// path. The drop itself only copies the paths and queues dropFiles for the event loop.
std::vector<std::string> localFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return files;
}

class DropFilter : public QObject {
public:
    // The window is also the parent, so Qt deletes the filter along with it.
    explicit DropFilter(FormWindow& window) : QObject(&window), window_(&window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != window_)
            return false;
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
            // both.
            auto* d = static_cast<QDropEvent*>(e);
            if (window_->form().onDropFiles && !localFiles(d->mimeData()).empty())
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            const std::vector<std::string> files = localFiles(d->mimeData());
            if (files.empty())
                return false;
            d->acceptProposedAction();
            // The form's answer may ask questions: it runs once the drop
            // has ended, not inside the drag and drop's own exchange.
            QPointer<FormWindow> w = window_;
            // The paths are captured by value because the event and its data are gone by then; the
            // guarded pointer turns null if the window is destroyed first.
            QTimer::singleShot(0, w, [w, files] {
                if (!w)
                    return;
                w->raise();
                w->activateWindow();
                w->form().dropFiles(files);
            });
            return true;
        }
        default: return false;
        }
    }

private:
    QPointer<FormWindow> window_;
};

} // namespace

void acceptFileDrops(FormWindow& window)
{
    window.setAcceptDrops(true);
    window.installEventFilter(new DropFilter(window));
}

} // namespace sorvqt
