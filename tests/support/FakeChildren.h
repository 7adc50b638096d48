/*
 * Counts and journals the activation and closing notices that child windows get, then passes each
 * on to the main frame. The viewer hands its focus to an inner text view, which counts edit
 * commands but holds no real text. The result window takes the focus itself. Both kinds of window
 * write to one static journal, which keeps the order across windows, while the counters belong to
 * each object.
 */
#pragma once
// Fake child windows for the frame's tests: a text view that only records what the
// commands ask of it, a log viewer holding one, and a result window.

#include "ui/frame/ChildWindows.h"
#include "ui/frame/MainWindow.h"
#include "ui/common/TextCommandTarget.h"

#include <QKeyEvent>
#include <QVBoxLayout>

class FakeTextView : public QWidget, public TextCommandTarget {
public:
    explicit FakeTextView(QWidget *parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

    bool text = true;
    bool selection = false;
    int copies = 0, selectAlls = 0, cuts = 0, pastes = 0, undos = 0, deletes = 0;
    QList<int> keysReceived;   // keys that reached the control itself

    bool hasSelectedText() const override { return selection; }
    bool hasText() const override { return text; }
    bool canUndo() const override { return false; }
    void copy() override { ++copies; }
    // With text false the selection stays empty, as in a view with nothing to select.
    void selectAll() override { ++selectAlls; selection = text; }
    void cut() override { ++cuts; }
    void paste() override { ++pastes; }
    void undo() override { ++undos; }
    void deleteSelection() override { ++deletes; }

protected:
    // The base handler, which would ignore the event, is not called, so the key stays accepted and
    // does not go on to the parent.
    void keyPressEvent(QKeyEvent *event) override { keysReceived.append(event->key()); }
};

// Counts its events and notifies the frame as a log viewer does.
class FakeViewer : public MdiChild {
public:
    explicit FakeViewer(MainWindow *main, const QString &name = QString()) : main_(main)
    {
        setObjectName(name);
        setWindowTitle(name);
        view = new FakeTextView(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // Focus given to the viewer lands on the text view, the widget that implements the
        // commands.
        setFocusProxy(view);
        resize(300, 200);
    }
    FakeTextView *view;
    int activations = 0;
    int closes = 0;
    // Outlives each window and is not cleared here, so entries carry over between tests in one
    // process.
    static inline QStringList journal;   // "activate NAME" / "close NAME", in order

    bool holdsDocument() const override { return true; }
    void notifyActivated() override
    {
        // Recorded before the frame is told, so entries caused by its reaction come later.
        ++activations;
        journal.append(QStringLiteral("activate ") + objectName());
        main_->logViewerActivated();
    }
    void notifyClosing() override
    {
        ++closes;
        journal.append(QStringLiteral("close ") + objectName());
        main_->childWindowClosed();
    }

private:
    MainWindow *main_;
};

class FakeResult : public MdiChild {
public:
    explicit FakeResult(MainWindow *main, const QString &name = QString()) : main_(main)
    {
        setObjectName(name);
        setWindowTitle(name);
        setFocusPolicy(Qt::StrongFocus);
        resize(300, 200);
    }
    int activations = 0;
    int closes = 0;

    void notifyActivated() override
    {
        ++activations;
        FakeViewer::journal.append(QStringLiteral("activate ") + objectName());
        main_->resultWindowActivated();
    }
    void notifyClosing() override
    {
        ++closes;
        FakeViewer::journal.append(QStringLiteral("close ") + objectName());
        main_->childWindowClosed();
    }

private:
    // Not owned; used unchecked in both notices, so it must still be alive then.
    MainWindow *main_;
};
