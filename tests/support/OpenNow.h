#pragma once
// The open sequence as a test wants it: started, and waited for on the frame's event loop
// until it ends.

#include "ui/frame/FileCommands.h"
#include "ui/viewer/LogViewer.h"

#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>
#include <memory>
#include <stdexcept>

// The viewer the open ended with (null when it was cancelled); throws what it failed with.
inline LogViewer *openNow(FileCommands *files, const QString &path)
{
    struct Outcome {
        bool ended = false;
        QPointer<LogViewer> viewer;
        std::exception_ptr failure;
        QPointer<QEventLoop> loop;
    };
    auto outcome = std::make_shared<Outcome>();
    files->openFile(path, [outcome](LogViewer *viewer, std::exception_ptr failure) {
        outcome->ended = true;
        outcome->viewer = viewer;
        outcome->failure = failure;
        if (outcome->loop)
            outcome->loop->quit();
    });
    if (!outcome->ended) {
        QEventLoop loop;
        outcome->loop = &loop;
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);  // a hung open fails, not hangs
        loop.exec();
    }
    if (!outcome->ended)
        throw std::runtime_error("the open did not end");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return outcome->viewer;
}
