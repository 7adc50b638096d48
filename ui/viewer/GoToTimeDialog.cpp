/*
 * Turns a typed time, with or without a date, into a line of a log. A keystroke parses the text
 * and may move the day box, and a change of either field works out the time and line again for the
 * preview and the Ok button. The box holds day numbers as item data, so the lookups go by number
 * and not by the text shown. The time index and the lines are held by reference and must outlive
 * the dialog.
 */
#include "ui/viewer/GoToTimeDialog.h"

#include "ui/common/ErrorBox.h"
#include "text/LogLines.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Dates before this are a log's own count of days, not a calendar's.
const std::int32_t FirstDatedDay = zarv::daysFromCivil(1980, 1, 1);

// Takes milliseconds since midnight and drops the fraction of a second: 52215000 gives 870 whole
// minutes, so 14 hours, 30 minutes and 15 seconds, "14:30:15".
QString clockText(std::int32_t ms)
{
    return QString::asprintf("%02d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
}

}  // namespace

GoToTimeDialog::GoToTimeDialog(const zarv::TimeIndex &index, const zarv::LogLines &lines, QWidget *parent)
    : QDialog(parent), index_(index), lines_(lines),
      dated_(!index.days().empty() && index.days().front() >= FirstDatedDay)
{
    setObjectName(QStringLiteral("goToTimeDialog"));
    setWindowTitle(QStringLiteral("Go to Time"));
    time_ = new QLineEdit(this);
    time_->setObjectName(QStringLiteral("timeField"));
    time_->setPlaceholderText(QStringLiteral("14:30, 14:30:15 or 2024-05-19 14:30"));
    days_ = new QComboBox(this);
    days_->setObjectName(QStringLiteral("dayBox"));
    for (const std::int32_t day : index.days())
        days_->addItem(dayText(day), day);
    // With no days in the index this sets -1, no selection, which chosenTime() tests for.
    days_->setCurrentIndex(days_->count() - 1);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("timePreview"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Time:"), time_);
    form->addRow(QStringLiteral("&Day:"), days_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The log's times run from %1 to %2.")
                                     .arg(dayText(std::int32_t(index.firstTime() / zarv::MsPerDay)) + u' '
                                              + clockText(std::int32_t(index.firstTime() % zarv::MsPerDay)),
                                          dayText(std::int32_t(index.lastTime() / zarv::MsPerDay)) + u' '
                                              + clockText(std::int32_t(index.lastTime() % zarv::MsPerDay))),
                                 this));
    layout->addLayout(form);
    layout->addWidget(preview_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textEdited comes from the user's typing only, so setText() on the field does not run
    // entryChanged(). Both connections are made after the box is filled and the label and button
    // exist, since showPreview() uses them.
    connect(time_, &QLineEdit::textEdited, this, guarded([this] { entryChanged(); }));
    connect(days_, &QComboBox::currentIndexChanged, this, guarded([this] { showPreview(); }));
    showPreview();
}

// A log without dates counts its days from 1: if its first day is 5, day 7 reads "day 3". A dated
// one gives the ISO date and an English day name whatever the user's locale, such as "2024-05-19
// Sun".
QString GoToTimeDialog::dayText(std::int32_t day) const
{
    if (!dated_)
        return QStringLiteral("day %1").arg(day - (index_.days().empty() ? 0 : index_.days().front()) + 1);
    int year = 0;
    unsigned month = 0;
    unsigned d = 0;
    zarv::civilFromDays(day, year, month, d);
    const QDate date(year, int(month), int(d));
    return date.toString(Qt::ISODate) + u' ' + QLocale::c().dayName(date.dayOfWeek(), QLocale::ShortFormat);
}

void GoToTimeDialog::entryChanged()
{
    const QByteArray text = time_->text().toLatin1();
    const auto entry = zarv::timeEntry(std::string_view(text.constData(), std::size_t(text.size())));
    if (entry) {
        // A date given is taken; a time alone goes to the last day that reaches it.
        const std::int32_t day =
            entry->day != zarv::LineStamp::NoDay ? entry->day : zarv::dayReaching(index_, entry->ms);
        // A typed date the log does not have gives -1 and leaves the box as it was; chosenTime()
        // then takes the date from the text.
        const int at = days_->findData(day);
        if (at >= 0) {
            // Without the blocker the new index would run showPreview() here and again at the end.
            const QSignalBlocker quiet(days_);
            days_->setCurrentIndex(at);
        }
    }
    showPreview();
}

std::optional<zarv::LogTime> GoToTimeDialog::chosenTime() const
{
    const QByteArray text = time_->text().toLatin1();
    const auto entry = zarv::timeEntry(std::string_view(text.constData(), std::size_t(text.size())));
    if (!entry || (entry->day == zarv::LineStamp::NoDay && days_->currentIndex() < 0))
        return std::nullopt;
    const std::int32_t typed = entry->day != zarv::LineStamp::NoDay ? entry->day : -1;
    // The box decides when it lists the typed date, so a day picked after typing "2024-05-19
    // 14:30" wins over the 19th. Day 3 at 14:30 becomes 3 * 86400000 + 52200000 = 311400000.
    const std::int32_t day = typed >= 0 && days_->findData(typed) < 0 ? typed : days_->currentData().toInt();
    return zarv::LogTime(day) * zarv::MsPerDay + entry->ms;
}

std::int64_t GoToTimeDialog::chosenLine() const
{
    const auto time = chosenTime();
    // -1 means no valid time; a time after the last line gives a number not below linesRead()
    // instead.
    return time ? index_.lineAtOrAfter(lines_, *time) : -1;
}

QString GoToTimeDialog::preview() const
{
    return preview_->text();
}

void GoToTimeDialog::showPreview()
{
    const auto time = chosenTime();
    // Ok is open only while there is a time to go to.
    ok_->setEnabled(time.has_value());
    if (!time) {
        preview_->setText(time_->text().isEmpty() ? QString() : QStringLiteral("Not a time this dialog knows."));
        return;
    }
    const std::int64_t line = index_.lineAtOrAfter(lines_, *time);
    const QString when =
        dayText(std::int32_t(*time / zarv::MsPerDay)) + u' ' + clockText(std::int32_t(*time % zarv::MsPerDay));
    preview_->setText(line < index_.linesRead()
                          ? QStringLiteral("Goes to line %1, the first at or after %2.").arg(line).arg(when)
                          : QStringLiteral("No line is at or after %1: goes to the end.").arg(when));
}
