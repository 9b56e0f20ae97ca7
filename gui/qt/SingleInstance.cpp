// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

namespace sorvqt {

namespace {

// The request's limits: more is not taken from another process.
constexpr int kMaxFiles = 64;
constexpr qint64 kMaxRequestBytes = 256 * 1024;
const QByteArray kAnswer = QByteArrayLiteral("SORVANE2004-OK\n");

QString userName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QFileInfo(QDir::homePath()).fileName();
    QString safe;
    for (const QChar c : user)
        safe += c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return safe.left(32);
}

} // namespace

QString instanceSocketPath(const std::string& settingsFolder)
{
    const QString folder = QString::fromStdString(settingsFolder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    const QString name = QStringLiteral("sorvane2004-") + userName() + QLatin1Char('-') + QString::fromLatin1(digest);
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    QString path = QDir(base).filePath(name);
    // A socket's path has room for about 100 bytes.
    if (path.toLocal8Bit().size() > 100)
        path = QDir(QDir::tempPath()).filePath(name);
    return path;
}

SingleInstance::SingleInstance(const std::string& settingsFolder)
    : path_(instanceSocketPath(settingsFolder)), lock_(path_ + QStringLiteral(".lock"))
{
    lock_.setStaleLockTime(0); // a lock is stale only when its process has gone
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::listen()
{
    QLocalServer::removeServer(path_); // a socket left by a run that was killed
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
    return server_->listen(path_);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QPointer<QLocalSocket> s(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, s] {
            if (!s)
                return;
            if (s->bytesAvailable() > kMaxRequestBytes) {
                s->abort();
                return;
            }
            QDataStream in(s.data());
            in.startTransaction();
            QStringList files;
            in >> files;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            s->write(kAnswer);
            s->flush();
            s->disconnectFromServer();
            std::vector<std::string> list;
            for (const QString& f : files.mid(0, kMaxFiles))
                list.push_back(f.toStdString());
            if (onRequest)
                onRequest(list);
        });
    }
}

SingleInstance::Role SingleInstance::claim(const std::vector<std::string>& files, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (true) {
        if (lock_.tryLock(0)) {
            listen();
            return Role::First;
        }
        QLocalSocket socket;
        socket.connectToServer(path_);
        if (socket.waitForConnected(500)) {
            QStringList list;
            for (const std::string& f : files)
                list << QString::fromStdString(f);
            QByteArray block;
            QDataStream out(&block, QIODevice::WriteOnly);
            out << list;
            socket.write(block);
            socket.flush();
            QByteArray answer;
            while (answer.size() < kAnswer.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
                answer += socket.readAll();
            if (answer.startsWith(kAnswer))
                return Role::HandedOver;
        }
        if (deadline.hasExpired())
            return Role::NoAnswer;
        QThread::msleep(100);
    }
}

} // namespace sorvqt
