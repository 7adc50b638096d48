/*
 * Gathers the keys the frame answers to into one table that can be copied as text. collect walks
 * the menu bar first, then other actions below the frame, then the standard commands, and last the
 * keys handled in code; the middle two steps skip what is already listed, so their order decides
 * which caption a key gets. The constructor calls it once, so later key changes show only in a new
 * dialog. text reads the table's cells back, and copy puts that on the clipboard when the event
 * filter sees the copy key.
 */
#include "ui/frame/ShortcutsDialog.h"

#include "ui/common/ErrorBox.h"
#include "ui/frame/Commands.h"
#include "ui/frame/KeyDispatch.h"
#include "ui/frame/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A menu caption as it reads: without the mnemonic marks and the key after the tab.
QString plainCaption(QString caption)
{
    // "&Open\tCtrl+O" is cut to "&Open" here and becomes "Open" below.
    const qsizetype tab = caption.indexOf(u'\t');
    if (tab >= 0)
        caption.truncate(tab);
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the mark and takes the next character as it is, so "Save && Close" gives "Save &
        // Close". A single mark at the very end has nothing to introduce and stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

// Walks the menus depth first and adds a row for each item with a key, captioned with its path,
// such as "File > Open".
void collectMenu(const QList<QAction *> &actions, const QString &path, QList<ShortcutsDialog::Row> &rows,
                 QSet<const QAction *> &seen)
{
    for (const QAction *action : actions) {
        if (action->isSeparator())
            continue;
        // Recorded because collect later goes through all actions below the frame and meets these
        // again.
        seen.insert(action);
        const QString here = path.isEmpty() ? plainCaption(action->text())
                                            : path + QStringLiteral(" > ") + plainCaption(action->text());
        if (const QKeySequence key = action->shortcut(); !key.isEmpty())
            rows.append({key, here, action->statusTip()});
        // The item that opens a submenu passes its own path down as the prefix for the items
        // inside.
        if (const auto *sub = action->menu<QMenu *>())
            collectMenu(sub->actions(), here, rows, seen);
    }
}

// "goToLineCommand" reads "Go to line".
QString commandCaption(const QString &name)
{
    QString base = name;
    if (base.endsWith(QLatin1String("Command")))
        base.chop(7);
    QString caption;
    // Each capital after the first letter starts a new word, so a run of capitals falls apart:
    // "openURLCommand" would read "Open u r l".
    for (const QChar c : base) {
        if (caption.isEmpty())
            caption += c.toUpper();
        else if (c.isUpper())
            caption += u' ' + c.toLower();
        else
            caption += c;
    }
    return caption;
}

} // namespace

QList<ShortcutsDialog::Row> ShortcutsDialog::collect(const MainWindow *frame)
{
    QList<Row> rows;
    QSet<const QAction *> seen;
    collectMenu(frame->menuBar()->actions(), QString(), rows, seen);
    // Actions outside the menu bar, such as the items of a child window's own menu (one set
    // per window, listed once).
    for (const QAction *action : frame->findChildren<QAction *>()) {
        // The commands' own key actions are listed with their commands below.
        if (seen.contains(action) || action->isSeparator() || itemCommand(action))
            continue;
        const QKeySequence key = action->shortcut();
        if (key.isEmpty())
            continue;
        bool inChild = false;
        // The action may hang on a menu or widget deep inside the child window, so the whole chain
        // of parents is searched and not just the nearest one.
        for (const QObject *o = action->parent(); o && !inChild; o = o->parent())
            inChild = qobject_cast<const QMdiSubWindow *>(o) != nullptr;
        Row row{key, plainCaption(action->text()), action->statusTip()};
        if (inChild) {
            // Prefixed before the comparison below, so that a child window's item is not taken for
            // a frame action with the same key and caption.
            row.command = QStringLiteral("Child window > ") + row.command;
            if (row.description.isEmpty())
                row.description = QStringLiteral("The child window's own menu");
        }
        // Key and caption must both agree. Two windows with the same menu give one row, while one
        // key with two meanings keeps both rows.
        const bool listed = std::any_of(rows.begin(), rows.end(), [&row](const Row &other) {
            return other.key == row.key && other.command == row.command;
        });
        if (!listed)
            rows.append(row);
    }
    // The commands of the action list that no listed item carries, such as Cut and Paste. Those
    // that would change the text do nothing to a log, which is read-only: the list says so.
    static const QStringList changesText = {QStringLiteral("cutCommand"), QStringLiteral("pasteCommand"),
                                            QStringLiteral("undoCommand"), QStringLiteral("deleteCommand")};
    for (const StandardCommand *command : frame->commands()) {
        if (command->key().isEmpty())
            continue;
        // Compared by key alone, unlike above: the caption here is spelled from the object name
        // and need not match the menu's wording for the same command.
        const bool listed = std::any_of(rows.begin(), rows.end(), [command](const Row &row) { return row.key == command->key(); });
        if (!listed)
            rows.append({command->key(), commandCaption(command->objectName()),
                         changesText.contains(command->objectName())
                             ? QStringLiteral("No effect: a log is read-only (in edit fields it edits as usual)")
                             : QStringLiteral("Text view command")});
    }
    // Added without a check for duplicates, so a key handled in code appears even if a row above
    // already has it.
    for (const CodeKey &key : KeyDispatch::codeKeys())
        rows.append({key.key, QString::fromLatin1(key.where), QString::fromLatin1(key.what)});
    return rows;
}

ShortcutsDialog::ShortcutsDialog(MainWindow *frame) : QDialog(frame)
{
    setObjectName(QStringLiteral("shortcutsDialog"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));

    const QList<Row> rows = collect(frame);
    table_ = new QTableWidget(int(rows.size()), 3, this);
    table_->setObjectName(QStringLiteral("shortcutsTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Command"), QStringLiteral("Description")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows[r];
        // The table takes ownership of the items. Each cell gets one, even for an empty
        // description, and text() relies on that.
        table_->setItem(r, 0, new QTableWidgetItem(keyText(row.key)));
        table_->setItem(r, 1, new QTableWidgetItem(row.command));
        table_->setItem(r, 2, new QTableWidgetItem(row.description));
    }
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
    // Key presses go to the widget with the focus, so the filter has to sit on the table and not
    // on the dialog.
    table_->installEventFilter(this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so pressing it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(640, 420);
}

QString ShortcutsDialog::text() const
{
    QString text;
    // Columns are separated by tabs and rows end in a newline, so the text starts with
    // "Key\tCommand\tDescription" and can be pasted into a spreadsheet.
    for (int c = 0; c < table_->columnCount(); ++c)
        text += (c ? QStringLiteral("\t") : QString()) + table_->horizontalHeaderItem(c)->text();
    text += u'\n';
    for (int r = 0; r < table_->rowCount(); ++r) {
        for (int c = 0; c < table_->columnCount(); ++c)
            text += (c ? QStringLiteral("\t") : QString()) + table_->item(r, c)->text();
        text += u'\n';
    }
    return text;
}

void ShortcutsDialog::copy() const { QGuiApplication::clipboard()->setText(text()); }

bool ShortcutsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The table would copy its current cell alone; the whole list is what is wanted.
    if (watched == table_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        guard([this] { copy(); });
        // Ends the handling here; passed on, the table's own copy would follow and overwrite the
        // clipboard with one cell.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
