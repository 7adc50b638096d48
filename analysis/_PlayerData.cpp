/*
 * Log bytes are stored unconverted in ResultCells and turned into Unicode each time the view asks
 * for text, so a caller can read back exactly what was written. ResultGrid checks the column and
 * row of a request and passes it to that model, whose change signals make the view repaint through
 * CellPainter and HeaderRow. Grid rows count the header as row 0 and model rows don't, so the two
 * numberings differ by one wherever they meet. TPlayerData wraps one such grid and fills in the
 * first captions. ShowInformation is separate from the grid and uses a replaceable handler if one
 * is set.
 */
#include "analysis/_PlayerData.h"

#include "documents/Guard.h"
#include "documents/ViewerStyle.h"
#include "text/AnsiCodePage.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

const QColor &DataBackground = ViewerBackground;
const QColor &DataText = ViewerText;
const QColor GridLine(192, 192, 192);
constexpr int TextInset = 2;

// Each byte becomes exactly one UTF-16 unit, so the string can be sized up front and left
// uninitialized until the loop fills it. Reading the bytes as unsigned matters: byte 0x80 must
// index entry 128, the euro sign in Windows-1252, and not a negative one. Empty input gives an
// empty string.
QString FromAnsi(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (unsigned char b : bytes)
        *out++ = QChar(zarv::Cp1252ToUnicode[b]);
    return text;
}

} // namespace

// The cells: row 0 is the header, model row r is grid row r+1.
class ResultCells : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : ResultGrid::ColCount;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return FromAnsi(rows_[index.row()][index.column()]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
            || section >= ResultGrid::ColCount)
            return {};
        return FromAnsi(header_[section]);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The row count only goes up; a request at or below the present size, negative ones included,
    // does nothing. The end of the inserted range is inclusive: growing from 61 to 70 rows
    // announces model rows 61 to 69. The resize has to stay between the begin and end calls, or
    // the view's idea of the rows would no longer match the model.
    void grow(int dataRows)
    {
        if (dataRows <= int(rows_.size()))
            return;
        beginInsertRows({}, int(rows_.size()), dataRows - 1);
        rows_.resize(dataRows);
        endInsertRows();
    }
    // Column and row are not checked here; ResultGrid::setCell does that first. Writing grid row
    // 70 into a model of 61 rows first grows it to 70, then stores the bytes in model row 69. A
    // second write to the same cell replaces the first.
    void set(int col, int row, std::string_view bytes)
    {
        if (row == 0) {
            header_[col].assign(bytes);
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        grow(row);
        rows_[row - 1][col].assign(bytes);
        const QModelIndex at = index(row - 1, col);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
    // A row past the end yields the shared empty string, so the returned reference has something
    // to refer to. With 61 data rows, row 61 reads model row 60 and row 62 gives the empty string.
    // A reference into the rows does not survive a later growth, which may move them.
    const std::string &get(int col, int row) const
    {
        static const std::string none;
        if (row == 0)
            return header_[col];
        return row - 1 < int(rows_.size()) ? rows_[row - 1][col] : none;
    }

private:
    std::array<std::string, ResultGrid::ColCount> header_;
    std::vector<std::array<std::string, ResultGrid::ColCount>> rows_ =
        std::vector<std::array<std::string, ResultGrid::ColCount>>(ResultGrid::DataRows);
};

namespace {

// Data cells: own colours and silver lines; the current cell keeps its colours and
// shows a dotted focus frame, the other selected cells take the highlight colours.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(QTableView *view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The current cell is taken out of the selected state here, so within a selected block it
        // keeps the plain colours and stands out.
        const bool current = view_->currentIndex() == index;
        const bool selected = (option.state & QStyle::State_Selected) && !current;
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, selected ? option.palette.color(QPalette::Highlight) : DataBackground);
        p->setPen(GridLine);
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        // The text area stops one pixel short of the right and bottom edges, where the grid lines
        // run. An 80 by 18 cell leaves 77 by 15 pixels for text, and the clip cuts longer text off
        // there.
        const QRect textRect = r.adjusted(TextInset, TextInset, -1, -1);
        p->setClipRect(textRect);
        p->setFont(option.font);
        p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : DataText);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    index.data().toString());
        // The focus frame starts at the cell's corner, outside the text area, so the clip must be
        // lifted before it is drawn.
        p->setClipping(false);
        if (current && view_->hasFocus()) {
            QPen dotted(DataText, 1, Qt::DotLine);
            p->setPen(dotted);
            // An outline drawn with a one-pixel pen covers one pixel more than its rectangle each
            // way. Taking off two leaves the frame just inside the grid lines: in an 80 by 18 cell
            // it covers 79 by 17 pixels.
            p->drawRect(r.adjusted(0, 0, -2, -2));
        }
        p->restore();
    }

private:
    QTableView *view_;
};

// The fixed header row: raised cells in the workspace colour, black lines between them.
class HeaderRow : public QHeaderView {
public:
    explicit HeaderRow(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

    // Read at paint time, so a new value shows only after the viewport is repainted, as
    // setHeaderColor does.
    QColor color = QColor(128, 128, 128);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), DataBackground);
        for (int i = 0; i < count(); ++i) {
            if (isSectionHidden(i))
                continue;
            const QRect r(sectionViewportPosition(i), 0, sectionSize(i), height());
            if (r.right() < 0 || r.left() > viewport()->width())
                continue;
            // paintSection leaves its clip set to the text area of its own cell. Without the save
            // and restore, the next section would be clipped to that area and stay blank.
            p.save();
            paintSection(&p, r, i);
            p.restore();
        }
    }

    void paintSection(QPainter *p, const QRect &r, int logicalIndex) const override
    {
        p->fillRect(r, color);
        QPalette edge;
        edge.setColor(QPalette::Light, Qt::white);
        edge.setColor(QPalette::Dark, color.darker(160));
        // The raised panel is one pixel smaller at the right and bottom, which keeps the black
        // lines off its shaded edge.
        qDrawShadePanel(p, r.adjusted(0, 0, -1, -1), edge, false, 1);
        p->setPen(Qt::black);
        p->drawLine(r.topRight(), r.bottomRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        const QRect textRect = r.adjusted(TextInset, TextInset, -1, -1);
        p->setClipRect(textRect);
        p->setFont(font());
        p->setPen(DataText);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString());
    }
};

} // namespace

ResultGrid::ResultGrid(QWidget *parent) : QTableView(parent), cells_(new ResultCells(this))
{
    const QFont font = ViewerFont();
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, DataBackground);
    pal.setColor(QPalette::Window, DataBackground);
    pal.setColor(QPalette::Text, DataText);
    setPalette(pal);

    auto *header = new HeaderRow(this);
    header->setFont(font);
    setHorizontalHeader(header);
    setModel(cells_);
    setItemDelegate(new CellPainter(this));
    setShowGrid(false);  // the cells draw their own lines

    header->setSectionsClickable(false);  // the header row is never selected
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    header->setDefaultSectionSize(80);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setFixedHeight(RowHeight);
    // Widths can be set only once the model is attached, because the header takes its sections
    // from the model's columns.
    for (int c = 0; c < ColCount; ++c)
        header->resizeSection(c, ColWidths[c]);

    verticalHeader()->hide();
    // The low minimum comes first so that the style's own minimum can't force the rows taller than
    // RowHeight.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    selectionModel()->setCurrentIndex(cells_->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

// Positions outside the columns or with a negative row are dropped silently, since the model
// indexes its arrays unchecked. There is no upper limit on the row; the model grows to hold it.
void ResultGrid::setCell(int col, int row, std::string_view bytes)
{
    if (col < 0 || col >= ColCount || row < 0)
        return;
    cells_->set(col, row, bytes);
}

// Returns a copy, which stays valid when later writes grow or change the grid.
std::string ResultGrid::cellBytes(int col, int row) const
{
    if (col < 0 || col >= ColCount || row < 0)
        return {};
    return cells_->get(col, row);
}

QString ResultGrid::cell(int col, int row) const
{
    return FromAnsi(cellBytes(col, row));
}

int ResultGrid::rowCount() const { return cells_->rowCount() + 1; }

// The count includes the header row, hence the minus one: 100 rows ask for 99 data rows.
void ResultGrid::reserveRows(int rows) { cells_->grow(rows - 1); }

void ResultGrid::setHeaderColor(const QColor &color)
{
    // The cast relies on the HeaderRow installed by the constructor; a different header type here
    // would make it invalid.
    static_cast<HeaderRow *>(horizontalHeader())->color = color;
    horizontalHeader()->viewport()->update();
}

void ResultGrid::wheelEvent(QWheelEvent *event)
{
    // One row per notch, moving the current cell as the keys do.
    wheelRest_ += event->angleDelta().y();
    // Small movements add up until they reach a notch of 120. Three deltas of 50 make 150: one
    // step, with 30 carried over. Division truncates toward zero, so downward movement keeps a
    // negative remainder in the same way.
    const int steps = wheelRest_ / 120;
    wheelRest_ %= 120;
    event->accept();
    if (steps == 0)
        return;
    const QModelIndex at = currentIndex();
    // A positive delta moves up, so the steps are subtracted: from row 5, one notch up gives row
    // 4. The clamp stops at the first and last rows, and its upper bound can't fall below zero
    // because the model starts with DataRows rows and never shrinks.
    const int row = std::clamp((at.isValid() ? at.row() : 0) - steps, 0, cells_->rowCount() - 1);
    const QModelIndex next = cells_->index(row, at.isValid() ? at.column() : 0);
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    scrollTo(next);
}

TPlayerData::TPlayerData(QWidget *parent) : ChildForm(parent)
{
    setWindowTitle(QStringLiteral("PlayerData"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new ResultGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    layout->addWidget(StringGrid1);
    // Writes the captions through StringGrid1, so the grid must exist by now.
    FormCreate();
}

void TPlayerData::FormCreate()
{
    StringGrid1->setCell(0, 0, "Playername");
    StringGrid1->setCell(1, 0, "Connected");
    StringGrid1->setCell(2, 0, "Verified");
}

QSize TPlayerData::sizeHint() const { return QSize(640, 400); }

namespace {
InformationBox &informationBox()
{
    static InformationBox box;
    return box;
}
} // namespace

void SetInformationBox(InformationBox box) { informationBox() = std::move(box); }

void ShowInformation(const QString &text)
{
    // A handler that is set replaces the box entirely, and the call returns as soon as the handler
    // does. Otherwise exec blocks until the user closes the box.
    if (informationBox()) {
        informationBox()(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
    ErrorBox::FitCaption(box);
    box.exec();
}
