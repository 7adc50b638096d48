// The look the text views share: the chosen font, the zoom step, and keeping both in the settings.
#include "ui/viewer/LogTextViewImpl.h"

#include <QSettings>
#include <QtGlobal>

#include <cmath>
#include <optional>

namespace {

const QString ZoomKey = QStringLiteral("view/zoom");
const QString FontKey = QStringLiteral("view/font");
// The largest size the font dialog takes.
constexpr int MaxFontSize = 512;

// Percent of the font's size at each step from MinZoom on: small steps near the usual sizes,
// larger ones further out, and every step changes the line height of an 11 px font.
constexpr int ZoomPercent[] = {50, 60, 70, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 350, 400, 500};
static_assert(std::size(ZoomPercent) == LogTextView::MaxZoom - LogTextView::MinZoom + 1);

struct Look {
    std::optional<QFont> chosen;
    int zoom = 0;
    std::vector<LogTextView *> views;
};

Look &look()
{
    static Look shared;
    return shared;
}

QFont zoomed(QFont font, int step)
{
    const int percent = ZoomPercent[step - LogTextView::MinZoom];
    if (percent == 100)
        return font;
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(4, int(std::lround(font.pixelSize() * percent / 100.0))));
    else
        font.setPointSizeF(std::max(3.0, font.pointSizeF() * percent / 100.0));
    return font;
}

} // namespace

int LogTextView::zoom() { return look().zoom; }
QFont LogTextView::chosenFont() { return look().chosen.value_or(viewerFont()); }
QFont LogTextView::textFont() const { return zoomed(chosenFont(), zoom()); }
int LogTextView::lineHeight() const { return d->lineHeight; }

void LogTextView::setZoom(int step)
{
    step = std::clamp(step, MinZoom, MaxZoom);
    if (step == look().zoom)
        return;
    look().zoom = step;
    QSettings().setValue(ZoomKey, step);
    for (LogTextView *view : look().views)
        view->d->applyLook();
}

void LogTextView::setChosenFont(const QFont &font)
{
    look().chosen = font;
    QSettings().setValue(FontKey, font.toString());
    for (LogTextView *view : look().views)
        view->d->applyLook();
}

void LogTextView::restoreLook()
{
    QSettings settings;
    Look &l = look();
    l.zoom = 0;
    l.chosen.reset();
    if (settings.contains(ZoomKey)) {
        bool ok = false;
        const int step = settings.value(ZoomKey).toInt(&ok);
        if (ok && step >= MinZoom && step <= MaxZoom) {
            l.zoom = step;
        } else {
            qWarning("The zoom setting \"%s\" makes no sense; the text is shown at its own size.",
                     qPrintable(settings.value(ZoomKey).toString()));
            settings.remove(ZoomKey);
        }
    }
    if (settings.contains(FontKey)) {
        QFont font;
        if (font.fromString(settings.value(FontKey).toString())) {
            // Within what the font dialog offers, whatever the file says.
            if (font.pixelSize() > 0)
                font.setPixelSize(std::clamp(font.pixelSize(), 1, MaxFontSize));
            else
                font.setPointSizeF(std::clamp(font.pointSizeF(), 1.0, double(MaxFontSize)));
            l.chosen = font;
        } else {
            qWarning("The font setting \"%s\" names no font; the text keeps its usual one.",
                     qPrintable(settings.value(FontKey).toString()));
            settings.remove(FontKey);
        }
    }
    for (LogTextView *view : l.views)
        view->d->applyLook();
}

// The free look(): the member of that name is the line being painted.
void LogTextView::Impl::joinLook() { ::look().views.push_back(q); }

void LogTextView::Impl::leaveLook() { std::erase(::look().views, q); }

void LogTextView::Impl::applyLook()
{
    // The column at the left edge stays there: scale the offset by the change of a typical width.
    const int oldTab = tabStop;
    setUpMetrics();
    h.pos = std::int64_t((long double)h.pos * tabStop / std::max(1, oldTab));
    for (LineMarks &m : marks)
        m = LineMarks();
    measureExtent();
    // The first visible line is a line number: it stays, where the new page size allows.
    updateRanges();
    q->viewport()->update();
}
