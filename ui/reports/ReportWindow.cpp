/*
 * Builds the result window and ties its filter field, grid, row count and status line together.
 * Typing restarts a short timer, and when it runs out, or on Return or Esc, applyFilter hands the
 * field's text to the grid. The grid answers with shownRowsChanged, which rewrites the count, so
 * the count follows new rows and filters alike. Activated rows are passed on as the window's own
 * signal. The information box at the end can be swapped for a function shared by the whole
 * program.
 */
#include "ui/reports/ReportWindow.h"

#include "ui/common/ErrorBox.h"
#include "ui/reports/FilterField.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Typing pauses this long before a filter runs over every row.
constexpr int FilterPause = 200;
}

ReportWindow::ReportWindow(const zarv::ReportKind &kind, QWidget *parent) : MdiChild(parent)
{
    setWindowTitle(QStringLiteral("PlayerData"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made first, the grid is first in the focus chain: a new window starts in it.
    grid_ = new ResultGrid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 6, 2);
    bar->setSpacing(6);  // the window's layout has none; the count needs a gap from the field
    filter_ = new FilterField(this);
    filter_->setObjectName(QStringLiteral("filter"));
    // Lets eventFilter see the field's keys before the field handles them.
    filter_->installEventFilter(this);
    bar->addWidget(filter_, 1);
    rowCount_ = new QLabel(this);
    rowCount_->setObjectName(QStringLiteral("rowCount"));
    rowCount_->setTextFormat(Qt::PlainText);
    bar->addWidget(rowCount_);
    layout->addLayout(bar);
    filterPause_ = new QTimer(this);
    filterPause_->setSingleShot(true);
    filterPause_->setInterval(FilterPause);
    connect(filterPause_, &QTimer::timeout, this, guarded([this] { applyFilter(); }));
    // Starting a running timer begins its interval anew, so the filter runs 200 ms after the last
    // change, not once per letter.
    connect(filter_, &QLineEdit::textChanged, this, guarded([this] { filterPause_->start(); }));
    connect(filter_, &QLineEdit::returnPressed, this, guarded([this] { applyFilter(); }));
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
    // Giving the window the focus gives it to the grid, so the arrow keys work there at once.
    setFocusProxy(grid_);
    connect(grid_, &ResultGrid::shownRowsChanged, this, guarded([this] { showRowCount(); }));
    showRowCount();
    connect(grid_, &ResultGrid::rowActivated, this, &ReportWindow::lineActivated);
    // Row 0 of the grid is its header, so these calls name the columns.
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

QString ReportWindow::rowCountText() const { return rowCount_->text(); }

void ReportWindow::applyFilter()
{
    // Return and Esc get here while the pause may still be running; without the stop the timer
    // would call this a second time.
    filterPause_->stop();
    grid_->setFilter(filter_->text());
}

void ReportWindow::showRowCount()
{
    // The noun follows the total, not the rows shown: one match among 75 reads "1 of 75 rows".
    const std::size_t all = grid_->rows().rows();
    const QString rows = all == 1 ? QStringLiteral("row") : QStringLiteral("rows");
    rowCount_->setText(grid_->filter().isEmpty()
                           ? QStringLiteral("%1 %2").arg(all).arg(rows)
                           : QStringLiteral("%1 of %2 %3").arg(grid_->shownRows()).arg(all).arg(rows));
}

bool ReportWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != filter_ || event->type() != QEvent::KeyPress)
        return MdiChild::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keys with a modifier, such as Shift+Down, stay with the field.
    if (key->modifiers() != Qt::NoModifier)
        return false;
    // With the field already empty, Esc is not taken here and goes on to the field.
    if (key->key() == Qt::Key_Escape && !filter_->text().isEmpty()) {
        guard([this] {
            // Clearing emits textChanged, which starts the pause; applyFilter then stops it and
            // shows all rows without the wait.
            filter_->clear();
            applyFilter();
        });
        return true;
    }
    if (key->key() == Qt::Key_Down) {
        grid_->setFocus();
        return true;
    }
    return false;
}

QSize ReportWindow::sizeHint() const
{
    // As wide as the columns with the grid's frame and scroll bar, so the last one shows; the
    // frame narrows a window that would not fit its area.
    const int columns = grid_->horizontalHeader()->length() + 2 * grid_->frameWidth()
                        + grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
    // At least 640 wide, however narrow the columns: columns and frame of 500 give 640, of 900
    // give 900.
    return QSize(std::max(640, columns), 400);
}

namespace {
InformationBox &informationBox()
{
    // Made on first use and kept until the program ends; setter and reader share it through the
    // reference.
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
