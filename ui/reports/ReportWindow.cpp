#include "ui/reports/ReportWindow.h"

#include "ui/common/ErrorBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

ReportWindow::ReportWindow(QWidget *parent) : MdiChild(parent)
{
    setWindowTitle(QStringLiteral("PlayerData"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new ResultGrid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    layout->addWidget(grid_);
    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    note_ = new QLabel(statusBar_);
    note_->setObjectName(QStringLiteral("liveNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long note never widens the window
    statusBar_->addWidget(note_, 1);
    statusBar_->hide();
    layout->addWidget(statusBar_);
    setFocusProxy(grid_);
    formCreate();
}

void ReportWindow::setLiveNote(const QString &text)
{
    note_->setText(text);
    note_->setToolTip(text);  // a narrow window cuts it
    statusBar_->setVisible(!text.isEmpty());
}

QString ReportWindow::liveNote() const { return note_->text(); }

void ReportWindow::formCreate()
{
    grid_->setCell(0, 0, "Playername");
    grid_->setCell(1, 0, "Connected");
    grid_->setCell(2, 0, "Verified");
}

QSize ReportWindow::sizeHint() const { return QSize(640, 400); }

namespace {
InformationBox &informationBox()
{
    static InformationBox box;
    return box;
}
} // namespace

void setInformationBox(InformationBox box) { informationBox() = std::move(box); }

void showInformation(const QString &text)
{
    if (informationBox()) {
        informationBox()(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
    ErrorBox::fitCaption(box);
    box.exec();
}
