#pragma once
// Help > Keyboard Shortcuts: every key the program answers, read from the frame's command
// table (its menu items and actions with their keys, menu paths and status tips, and the
// commands without an item) and from the keys handled in code, so the list cannot drift from
// what the keys do. Read-only; Esc closes it, Ctrl+C copies it as text.

#include <QDialog>
#include <QKeySequence>
#include <QList>

class MainWindow;
class QTableWidget;

class ShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    struct Row {
        QKeySequence key;
        QString command;      // menu path ("File > Open..."), or where the key works
        QString description;  // the status tip, or what the key does
    };

    explicit ShortcutsDialog(MainWindow *frame);

    // What the dialog lists for the frame, in menu order, then the commands without an item,
    // then the keys handled in code.
    static QList<Row> collect(const MainWindow *frame);

    QTableWidget *table() const { return table_; }
    // The table as text: a header line, then one line a key, columns separated by tabs.
    QString text() const;
    void copy() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *table_;
};
