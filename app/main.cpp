#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString());
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("ZARV Logfile Viewer"));
    w.setGeometry(214, 147, 763, 453);
    w.show();
    return app.exec();
}
