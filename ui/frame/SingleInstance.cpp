#include "ui/frame/SingleInstance.h"

#include "ui/common/ErrorBox.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A folder nobody but the user can enter or change: the user's own, a real folder (not a
// link), without any access for group or others.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    return path.startsWith('/') && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Makes the folder (and the folders above it) if missing, and closes it to everyone else if
// it is the user's own; true when it is private then.
bool makePrivateFolder(const QByteArray &path)
{
    QDir().mkpath(QFile::decodeName(path));
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    return isPrivateFolder(path);
}

// Two starts at once decide one after the other: neither removes the socket the other has
// just made. Held until the end of the scope; without a lock file the start goes on unlocked.
class StartLock {
public:
    explicit StartLock(const QString &socket)
    {
        if (!QDir::isAbsolutePath(socket))
            return;
        fd_ = ::open(QFile::encodeName(socket + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StartLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

private:
    int fd_ = -1;
};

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

QString SingleInstance::socketFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    // Not in the shared temporary folder, where another user could take the name first.
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return QString();
        cache = home + "/.cache";
    }
    const QByteArray own = cache + "/zarv-viewer";
    return makePrivateFolder(own) ? QFile::decodeName(own) : QString();
}

QString SingleInstance::socketName()
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return QString();
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    // The host too: a home folder shared over the network holds the sockets of several machines.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QSysInfo::machineHostName().toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(QGuiApplication::platformName().toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(display);
    const QString path = folder + QStringLiteral("/zarv-viewer-") + QString::fromLatin1(hash.result().toHex().left(24));
    // A longer path cannot be a socket's address.
    if (size_t(QFile::encodeName(path).size()) >= sizeof(sockaddr_un::sun_path))
        return QString();
    return path;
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
    if (newWindow || name_.isEmpty())
        return Start::Alone;
    const StartLock lock(name_);
    switch (tryHandOver(files)) {
    case Answer::Taken:
        return Start::HandedOver;
    case Answer::Refused:
        // Nobody listens there: a frame that died left its socket behind.
        QLocalServer::removeServer(name_);
        break;
    case Answer::NoSocket:
        break;
    case Answer::Silent:
        // The frame is there but busy or stopped: its socket stays, and this start runs alone.
        notice_ = QStringLiteral("The frame already open did not answer; this is a frame of its own");
        std::fprintf(stderr, "zarv-viewer: %s.\n", qPrintable(notice_));
        return Start::Alone;
    }
    return listen() ? Start::Serving : Start::Alone;
}

bool SingleInstance::handOver(const QStringList &files) { return tryHandOver(files) == Answer::Taken; }

SingleInstance::Answer SingleInstance::tryHandOver(const QStringList &files)
{
    QLocalSocket socket;
    // A frame that needs longer than a moment is waited for, and the user is told so.
    QTimer notice;
    notice.setSingleShot(true);
    connect(&notice, &QTimer::timeout, this, [] {
        std::fprintf(stderr, "zarv-viewer: waiting for the frame already open to answer...\n");
    });
    if (timeout_ > NoticeMs)
        notice.start(NoticeMs);
    QDeadlineTimer deadline(timeout_);
    auto left = [&] { return int(std::max<qint64>(deadline.remainingTime(), 0)); };

    socket.connectToServer(name_);
    // A socket file nobody listens on fails at once.
    if (!waitFor(socket, left(), [&] { return socket.state() == QLocalSocket::ConnectedState; })) {
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError:
            return Answer::NoSocket;
        case QLocalSocket::ConnectionRefusedError:
            return Answer::Refused;
        default:
            return Answer::Silent;
        }
    }
    if (!sameUser(&socket))
        return Answer::Silent;
    QDataStream in(&socket);
    in.setVersion(StreamVersion);
    bool hello = false;
    if (!waitFor(socket, left(), [&] { return hello = hello || readHeader(in, Hello); }))
        return Answer::Silent;
    socket.write(frame(Files, &files));
    bool taken = false;
    return waitFor(socket, left(), [&] { return taken = taken || readHeader(in, Taken); }) ? Answer::Taken
                                                                                             : Answer::Silent;
}

bool SingleInstance::listen()
{
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, guarded([this] { onConnection(); }));
    }
    return server_->listen(name_);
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
