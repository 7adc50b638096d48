#include "ui/frame/AboutDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TInfo::TInfo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("About the ZARV Logfile Viewer"));
    setFixedSize(313, 222);
    setModal(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(14, 9, 285, 144);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/zarv/logo.jpg")));

    ProductName = new QLabel(QStringLiteral("ZARV Logfile Viewer"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont title(QStringLiteral("Times New Roman"));
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(16);
    title.setBold(true);
    ProductName->setFont(title);
    ProductName->move(14, 160);
    ProductName->adjustSize();

    Version = new QLabel(QStringLiteral("Version 1.0"), this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->move(16, 181);
    Version->adjustSize();

    Notice = new QLabel(QStringLiteral("Made for ZARV server admins"), this);
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->move(16, 197);
    Notice->adjustSize();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(199, 184, 100, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

int TInfo::exec()
{
    // Centred on the screen the first time; afterwards where it was last closed.
    if (!placed_) {
        placed_ = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            move(room.center() - QPoint(width() / 2, height() / 2));
        }
    }
    return QDialog::exec();
}

void TInfo::keyPressEvent(QKeyEvent *event)
{
    // No cancel button, so Escape does nothing; the close box still closes with Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
