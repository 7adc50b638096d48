#pragma once
// One frame per user and display: a start with files while a frame runs hands them to it and
// ends; --new-window starts a frame of its own. The frames meet on a local socket whose name
// is a hash of the user id and the display, so no log or argument can steer where it lies.
// Both ends check that the other runs as the same user; the message holds only absolute paths,
// and the only thing a message does is open them.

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
    // How long a running frame has to answer before this start goes on alone.
    static constexpr int DefaultTimeout = 2000;
    // The most a message may hold.
    static constexpr int MaxFiles = 1000;
    static constexpr int MaxMessageBytes = 4 << 20;

    // The socket name for this user and display.
    static QString socketName();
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
    // Serves the name, taking the place of a socket nobody answers on.
    bool listen();
    bool isListening() const;

signals:
    // A later start handed these files over (already checked); the frame comes forward and
    // opens them in order.
    void filesReceived(const QStringList &paths);

private:
    void onConnection();
    void onReadable(QLocalSocket *socket);

    QString name_;
    int timeout_ = DefaultTimeout;
    QLocalServer *server_ = nullptr;
};
