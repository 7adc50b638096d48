#include "ui/frame/SingleInstance.h"

#include "ui/common/ErrorBox.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <climits>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint32 Hello = 0x5a415256;    // "ZARV": the frame answers with it first
constexpr quint32 Files = 0x5a46494c;    // the message that hands files over
constexpr quint32 Taken = 0x5a4f4b21;    // the frame's answer: the files are taken
constexpr quint32 Version = 1;
constexpr auto StreamVersion = QDataStream::Qt_6_0;

// Only a peer of the same user is talked to.
bool sameUser(const QLocalSocket *socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const int fd = int(socket->socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

QByteArray frame(quint32 kind, const QStringList *paths = nullptr)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << kind << Version;
    if (paths) {
        QByteArray body;
        QDataStream inner(&body, QIODevice::WriteOnly);
        inner.setVersion(StreamVersion);
        inner << quint32(paths->size());
        for (const QString &path : *paths)
            inner << path;
        out << body;  // length-prefixed
    }
    return bytes;
}

// Waits, with the event loop running, until done() holds, the socket goes, or the time is up.
template <class Done>
bool waitFor(QLocalSocket &socket, int timeout, Done done)
{
    if (done())
        return true;
    if (socket.state() == QLocalSocket::UnconnectedState)
        return false;  // refused at once, or gone already
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] { if (done()) loop.quit(); });
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] { if (done()) loop.quit(); });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(timeout);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

// Reads kind and version from the socket's stream once both are there.
bool readHeader(QDataStream &in, quint32 kind)
{
    quint32 got = 0, version = 0;
    in.startTransaction();
    in >> got >> version;
    if (!in.commitTransaction())
        return false;
    return got == kind && version == Version;
}

} // namespace

QString SingleInstance::socketName()
{
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(qulonglong(::getuid())));
    hash.addData(QByteArrayView("\n"));
    hash.addData(QGuiApplication::platformName().toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(display);
    return QStringLiteral("zarv-viewer-") + QString::fromLatin1(hash.result().toHex().left(32));
}

bool SingleInstance::takeNewWindowOption(QStringList &arguments)
{
    // The program's own name stays; only an option after it counts.
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const bool found = arguments.removeAll(NewWindowOption) > 0;
    arguments.prepend(program);
    return found;
}

QStringList SingleInstance::acceptedPaths(const QStringList &paths)
{
    QStringList accepted;
    for (const QString &path : paths)
        if (QDir::isAbsolutePath(path) && !path.contains(QChar(0)) && path.toLocal8Bit().size() < PATH_MAX)
            accepted.append(path);
    return accepted;
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isListening() const { return server_ && server_->isListening(); }

SingleInstance::Start SingleInstance::start(bool newWindow, const QStringList &files)
{
    if (newWindow)
        return Start::Alone;
    if (handOver(files))
        return Start::HandedOver;
    return listen() ? Start::Serving : Start::Alone;
}

bool SingleInstance::handOver(const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    // A socket file nobody listens on fails at once; a listener that never answers, at the timeout.
    if (!waitFor(socket, timeout_, [&] { return socket.state() == QLocalSocket::ConnectedState; }))
        return false;
    if (!sameUser(&socket))
        return false;
    QDataStream in(&socket);
    in.setVersion(StreamVersion);
    bool hello = false;
    if (!waitFor(socket, timeout_, [&] { return hello = hello || readHeader(in, Hello); }))
        return false;
    socket.write(frame(Files, &files));
    bool taken = false;
    return waitFor(socket, timeout_, [&] { return taken = taken || readHeader(in, Taken); });
}

bool SingleInstance::listen()
{
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, guarded([this] { onConnection(); }));
    }
    if (server_->listen(name_))
        return true;
    // Nobody answered there: a frame that died left its socket behind.
    if (server_->serverError() == QAbstractSocket::AddressInUseError && QLocalServer::removeServer(name_))
        return server_->listen(name_);
    return false;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            socket->abort();
            continue;
        }
        // A start that never finishes its message does not hold the socket forever.
        QTimer::singleShot(10 * timeout_, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, guarded([this, socket] { onReadable(socket); }));
        socket->write(frame(Hello));
    }
}

void SingleInstance::onReadable(QLocalSocket *socket)
{
    if (socket->bytesAvailable() > MaxMessageBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.setVersion(StreamVersion);
    in.startTransaction();
    quint32 kind = 0, version = 0;
    QByteArray body;
    in >> kind >> version;
    if (in.status() == QDataStream::Ok && (kind != Files || version != Version)) {
        socket->abort();
        return;
    }
    in >> body;
    if (!in.commitTransaction())
        return;  // more to come
    QDataStream message(body);
    message.setVersion(StreamVersion);
    quint32 count = 0;
    message >> count;
    QStringList paths;
    for (quint32 i = 0; i < count && i < quint32(MaxFiles) && message.status() == QDataStream::Ok; ++i) {
        QString path;
        message >> path;
        if (message.status() == QDataStream::Ok)
            paths.append(path);
    }
    socket->write(frame(Taken));
    socket->flush();
    socket->disconnectFromServer();
    emit filesReceived(acceptedPaths(paths));
}
