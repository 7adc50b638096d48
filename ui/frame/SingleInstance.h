#pragma once
// One frame per user and display: a start with files while a frame runs hands them to it and
// ends; --new-window starts a frame of its own. The frames meet on a local socket in a folder
// only the user can enter (the runtime folder), named by a hash of the host and the display,
// so no log or argument can steer where it lies and no other user can take the name first.
// Both ends check that the other runs as the same user; the message holds only absolute paths,
// and the only thing a message does is open them. A socket is taken over only when connecting
// to it is refused: a frame that is busy keeps it.

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        HandedOver,  // a running frame took the files: this process ends
        Serving,     // the first frame: it takes the files of later starts
        Alone,       // a frame of its own (--new-window, or the socket could not be had)
    };
    static inline const QString NewWindowOption = QStringLiteral("--new-window");
    // How long a running frame has to answer before this start goes on alone; after NoticeMs
    // of waiting the start says that it waits.
    static constexpr int DefaultTimeout = 10000;
    static constexpr int NoticeMs = 2000;
    // The most a message may hold.
    static constexpr int MaxFiles = 1000;
    static constexpr int MaxMessageBytes = 4 << 20;

    // The socket for this user and display: a full path in socketFolder(), or empty when
    // there is no safe folder (then every start is a frame of its own).
    static QString socketName();
    // $XDG_RUNTIME_DIR when it is the user's own and closed to everyone else; else a folder
    // of the user's own beside the caches, made so. Empty when neither can be had.
    static QString socketFolder();
    // Takes --new-window out of the arguments; returns whether it was there.
    static bool takeNewWindowOption(QStringList &arguments);
    // The paths of a message that are open-able as the Open dialog's would be: absolute,
    // without NUL, not longer than the system allows.
    static QStringList acceptedPaths(const QStringList &paths);

    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    void setTimeout(int ms) { timeout_ = ms; }
    // Decides how this start goes on, for the program's arguments (files as absolute paths).
    Start start(bool newWindow, const QStringList &files);
    // Hands the files to a frame serving the name; true when it took them.
    bool handOver(const QStringList &files);
    // Serves the name; a socket file already there is left alone.
    bool listen();
    bool isListening() const;
    // Why this start runs alone although a frame runs, or empty.
    QString notice() const { return notice_; }

signals:
    // A later start handed these files over (already checked); the frame comes forward and
    // opens them in order.
    void filesReceived(const QStringList &paths);

private:
    enum class Answer { Taken, NoSocket, Refused, Silent };
    Answer tryHandOver(const QStringList &files);
    void onConnection();
    void onReadable(QLocalSocket *socket);

    QString name_;
    int timeout_ = DefaultTimeout;
    QLocalServer *server_ = nullptr;
    QString notice_;
};
