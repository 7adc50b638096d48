/*
 * Builds a fixed-size box with a logo, three lines of text and an OK button, all placed by pixel
 * coordinates instead of a layout. The constructor does all the building, so a showing costs no
 * set-up. exec() places the box before its first showing and then runs QDialog's modal loop, which
 * ends through the button's accept() or a close.
 */
#include "ui/frame/AboutDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About the ZARV Logfile Viewer"));
    setFixedSize(313, 222);
    setModal(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    // Sized in pixels, not points, to fit the fixed coordinates below whatever the screen's DPI.
    // The child widgets inherit it unless they set their own.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setGeometry(14, 9, 285, 144);
    logo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    logo_->setPixmap(QPixmap(QStringLiteral(":/zarv/logo.jpg")));

    productName_ = new QLabel(QStringLiteral("ZARV Logfile Viewer"), this);
    productName_->setObjectName(QStringLiteral("productName"));
    QFont title(QStringLiteral("Times New Roman"));
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(16);
    title.setBold(true);
    productName_->setFont(title);
    productName_->move(14, 160);
    // Must follow setFont(), since the label is measured in the font it has at this moment.
    productName_->adjustSize();

    version_ = new QLabel(QStringLiteral("Version 1.0"), this);
    version_->setObjectName(QStringLiteral("version"));
    version_->move(16, 181);
    version_->adjustSize();

    notice_ = new QLabel(QStringLiteral("Made for ZARV server admins"), this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->move(16, 197);
    notice_->adjustSize();

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setGeometry(199, 184, 100, 25);
    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

int AboutDialog::exec()
{
    // Centred on the screen the first time; afterwards where it was last closed.
    if (!placed_) {
        placed_ = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            // An available area of 1920 x 1040 at (0, 0) has its centre at (959, 519); less 156
            // and 111, the box goes to (803, 408).
            move(room.center() - QPoint(width() / 2, height() / 2));
        }
    }
    return QDialog::exec();
}

void AboutDialog::keyPressEvent(QKeyEvent *event)
{
    // No cancel button, so Escape does nothing; the close box still closes with Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Return still gets here, and QDialog then clicks the default button.
    QDialog::keyPressEvent(event);
}
