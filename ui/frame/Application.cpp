/*
 * Prepares what holds for the whole process: a proxy around the widget style, the limit on open
 * files, and a try block around the delivery of every event. The constructor installs the proxy;
 * raiseFileLimit() is static and needs no application object.
 */
#include "ui/frame/Application.h"

#include "ui/common/ErrorBox.h"

#include <QProxyStyle>
#include <QStyleFactory>

#include <sys/resource.h>

namespace {
int lastNet = 0;

class MenuHintStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A menu then highlights a disabled item and says hovered() for it; it still
        // cannot be triggered.
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

ZarvApplication::ZarvApplication(int &argc, char **argv) : QApplication(argc, argv) { useStyleWithMenuHints(); }

void ZarvApplication::useStyleWithMenuHints()
{
    // A second call would otherwise wrap the proxy in another one.
    if (dynamic_cast<MenuHintStyle *>(QApplication::style()))
        return;
    // The style the platform or -style chose, under ours.
    QApplication::setStyle(new MenuHintStyle(QStyleFactory::create(QApplication::style()->name())));
}

void ZarvApplication::raiseFileLimit()
{
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without privileges: 1024 of 4096
    // becomes 4096. On failure the old limit stays.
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
    // Reached only after an exception: the event counts as not handled.
    return false;
}
