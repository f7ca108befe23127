/*
 * Builds a column of cards, one for each timed duration, and fills them with the best session of
 * that length. setPersonalBests() looks up each cell's duration in the map and passes the entry,
 * or nothing, to setBest(), which turns it into texts and picks the colours of the cell's lines.
 * The cells are made once and updated in place. Palette colours travel as functions called at
 * paint time, so a line needs no new colour after a theme change, just a repaint.
 */
#include "stats/views/PersonalBestsColumn.h"

#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StatsSection.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"
#include "stats/StatsValueTexts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {

// One centred line of text in a colour asked for at each paint.
class PersonalBestLine final : public QWidget {
public:
    PersonalBestLine(QFont font, std::function<QColor()> color, QWidget* parent)
        : QWidget(parent), font_(std::move(font)), color_(std::move(color))
    {
        // The lines cover part of the card, so mouse events have to pass through them to reach it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    const QString& text() const { return text_; }
    void setText(const QString& text)
    {
        if (text == text_)
            return;
        text_ = text;
        updateGeometry();
        update();
    }
    // Functions cannot be compared, so every call repaints. The size does not depend on the
    // colour, so the layout is left alone.
    void setColor(std::function<QColor()> color)
    {
        color_ = std::move(color);
        update();
    }
    // The function must not be empty: calling an empty std::function throws, here and in
    // paintEvent().
    QColor color() const { return color_(); }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font_);
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font_);
        painter.setPen(color_());
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QFont font_;
    QString text_;
    std::function<QColor()> color_;
};

namespace {

constexpr int kHeadlineSize = 22;
constexpr int kDetailSize = 11;

// Passed as a function, not as a colour, so the palette is read when a line paints and not when
// the cell is built.
QColor faint()
{
    return kit::colors().dashboardLabelFaint;
}

}  // namespace

PersonalBestCell::PersonalBestCell(qint64 duration, SpeedUnit speedUnit, QColor accent, QWidget* parent)
    : DashboardCardFrame(personalBestInfo(duration), parent),
      duration_(duration),
      speedUnit_(speedUnit),
      accent_(accent)
{
    QVBoxLayout* stack = contentLayout();
    stack->setContentsMargins(0, 8, 0, 10);
    stack->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which keeps the three
    // lines centred in a taller card.
    stack->addStretch(1);
    headline_ = new PersonalBestLine(UiFont::system(kHeadlineSize, QFont::Bold), faint, this);
    stack->addWidget(headline_);
    auto* details = new QVBoxLayout;
    details->setSpacing(2);
    const QFont detailFont = UiFont::monospaced(kDetailSize, QFont::DemiBold);
    length_ = new PersonalBestLine(
        detailFont, [] { return kit::colors().dashboardPrimary; }, this);
    // Set once, as a cell's duration never changes; setBest() leaves this line alone.
    length_->setText(localizedFormat(QStringLiteral("profile.practice.personalBests.durationSeconds"),
                                     QStringLiteral("%llds"), {duration}));
    details->addWidget(length_);
    accuracy_ = new PersonalBestLine(detailFont, faint, this);
    details->addWidget(accuracy_);
    stack->addLayout(details);
    stack->addStretch(1);
    // Later children stack above earlier ones, so the text lines just made would otherwise lie
    // over the button.
    if (infoButton())
        infoButton()->raise();
    // Starts in the state without a best, so the placeholder texts and colours come from the same
    // code as later updates.
    setBest(std::nullopt);
}

void PersonalBestCell::setBest(const std::optional<SessionStore::StatsSession>& best)
{
    const PersonalBestTexts texts = personalBestTexts(best, speedUnit_);
    // Whether there is a best is taken from the formatted texts, not from the optional, so the
    // colours always agree with what the lines say.
    hasBest_ = texts.hasBest;
    headline_->setText(texts.headline);
    accuracy_->setText(texts.accuracy);
    if (hasBest_) {
        // Copies the accent into the function, which then does not depend on the cell.
        headline_->setColor([accent = accent_] { return accent; });
        accuracy_->setColor([] { return kit::colors().dashboardLabelDim; });
    } else {
        headline_->setColor(faint);
        accuracy_->setColor(faint);
    }
}

QString PersonalBestCell::headlineText() const
{
    return headline_->text();
}

QString PersonalBestCell::lengthText() const
{
    return length_->text();
}

QString PersonalBestCell::accuracyText() const
{
    return accuracy_->text();
}

QColor PersonalBestCell::headlineColor() const
{
    return headline_->color();
}

QColor PersonalBestCell::lengthColor() const
{
    return length_->color();
}

QColor PersonalBestCell::accuracyColor() const
{
    return accuracy_->color();
}

CardInfoContent PersonalBestCell::personalBestInfo(qint64 duration)
{
    CardInfoContent info;
    // With the fallback format, a duration of 15 gives "15-second Personal Best".
    info.title = localizedFormat(QStringLiteral("profile.info.personalBest.title"),
                                 QStringLiteral("%lld-second Personal Best"), {duration});
    info.description = localizedFormat(
        QStringLiteral("profile.info.personalBest.description"),
        QStringLiteral("Your top score on a %lld-second practice session. A high number often just means a "
                       "familiar word set and a fast start — try other word sets to see your real speed."),
        {duration});
    return info;
}

QString PersonalBestCell::accessibleText() const
{
    // Reads the length first, though it stands below the speed on the card, so a listener knows
    // which best the figures belong to.
    return QStringList{lengthText(), headlineText(), accuracyText()}.join(QStringLiteral(", "));
}

PersonalBestsColumn::PersonalBestsColumn(const PersonalBestMap& personalBests, int blockGap, SpeedUnit speedUnit,
                                         QColor accent, QWidget* parent)
    : ScopeStatsColumn(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        new StatsHeaderText(LocalizedKey{"profile.practice.personalBests.header", "PERSONAL BESTS"}, 0.8, this), 0,
        Qt::AlignRight);
    auto* grid = new QVBoxLayout;
    grid->setSpacing(blockGap);
    QHBoxLayout* row = nullptr;
    for (const qint64 duration : PracticeStatsTabViewModel::kTimedDurations) {
        // A row holds nothing but cells, so its item count is the number of cells. The first
        // duration opens a row, the second joins it, and the third finds a count of 2 and opens
        // the next.
        if (!row || row->count() == 2) {
            row = new QHBoxLayout;
            row->setSpacing(blockGap);
            grid->addLayout(row);
        }
        auto* cell = new PersonalBestCell(duration, speedUnit, accent, this);
        row->addWidget(cell, 1);
        cells_.append(cell);
    }
    column->addLayout(grid);
    setPersonalBests(personalBests);
}

void PersonalBestsColumn::setPersonalBests(const PersonalBestMap& personalBests)
{
    for (PersonalBestCell* cell : std::as_const(cells_)) {
        // A duration missing from the map clears its cell, so no earlier best stays on show. The
        // explicit optional gives both arms of the conditional one type.
        const auto it = personalBests.constFind(cell->duration());
        cell->setBest(it == personalBests.cend() ? std::nullopt : std::optional<SessionStore::StatsSession>(*it));
    }
}

PersonalBestCell* PersonalBestsColumn::cell(qint64 duration) const
{
    for (PersonalBestCell* cell : cells_) {
        if (cell->duration() == duration)
            return cell;
    }
    return nullptr;
}

}  // namespace tavlo
