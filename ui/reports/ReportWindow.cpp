#include "ui/reports/ReportWindow.h"

#include "ui/common/ErrorBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QVBoxLayout>

ReportWindow::ReportWindow(const zarv::ReportKind &kind, QWidget *parent) : MdiChild(parent)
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
    connect(grid_, &ResultGrid::rowActivated, this, &ReportWindow::lineActivated);
    for (std::size_t k = 0; k < kind.columns.size(); ++k)
        grid_->setCell(int(k), 0, kind.columns[k]);
    for (int col : kind.numericColumns)
        grid_->setNumericColumn(col);
}

void ReportWindow::setLiveNote(const QString &text)
{
    note_->setText(text);
    note_->setToolTip(text);  // a narrow window cuts it
    statusBar_->setVisible(!text.isEmpty());
}

QString ReportWindow::liveNote() const { return note_->text(); }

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
