#include "ui/frame/Application.h"

#include "ui/common/ErrorBox.h"

#include <sys/resource.h>

namespace {
int lastNet = 0;
} // namespace

ZarvApplication::ZarvApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void ZarvApplication::raiseFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int ZarvApplication::lastNetCatches() { return lastNet; }

bool ZarvApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++lastNet;
        ::ErrorBox::showCurrent();
    }
    return false;
}
