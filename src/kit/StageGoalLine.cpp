/*
 * Builds the goal sentence as a small rich-text document and paints it centred. Every measurement
 * and every paint goes through document(), so a height given for a width matches what is drawn at
 * that width. Nothing is cached: each call lays the text out again from the strings and colours of
 * that moment, so only the speed unit is kept as state.
 */
#include "kit/StageGoalLine.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "learn/LearnGoals.h"
#include "platform/LocalizedFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

namespace tavlo {
namespace {

constexpr double kAccuracyGoal = learn_goals::kUnlockAccuracy;
constexpr qint64 kWordsGoal = learn_goals::kUnlockWpm;
// Five characters to a word.
constexpr int kCharactersGoal = kWordsGoal * 5;
constexpr qreal kFontPx = 12.5;

QString unlockText()
{
    return localized(QStringLiteral("learn.intro.firstKeys.unlock"),
                     QStringLiteral("To unlock the next group, reach "));
}

QString joinText()
{
    return localized(QStringLiteral("learn.intro.firstKeys.accuracyJoin"), QStringLiteral(" accuracy  \u00b7  "));
}

// The text is escaped, so a translation containing "<" or "&" shows these characters and cannot
// break the markup. The three values are put in by one arg() call, so a "%1" inside the text is
// left as it is.
QString run(const QString& text, const QColor& color, bool strong)
{
    return QStringLiteral("<span style=\"color:%1;%2\">%3</span>")
        .arg(color.name(QColor::HexArgb), strong ? QStringLiteral("font-weight:600;") : QString(),
             text.toHtmlEscaped());
}

}  // namespace

StageGoalLine::StageGoalLine(SpeedUnit speedUnit, QWidget* parent) : QWidget(parent), speedUnit_(speedUnit)
{
    kit::ensureInstalled();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A narrower width wraps the sentence onto more lines, so a layout has to ask heightForWidth()
    // and not rely on one fixed height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

StageGoalLine::~StageGoalLine() = default;

QString StageGoalLine::accuracyGoal() const
{
    return QStringLiteral("\u2265") + QString::number(kAccuracyGoal, 'f', 0) + QLatin1Char('%');
}

QString StageGoalLine::speedGoal() const
{
    // Only cpm shows the character goal; any other unit shows the words goal, so 25 words read
    // "≥25" there and "≥125" in cpm.
    return QStringLiteral("\u2265") + QString::number(speedUnit_ == SpeedUnit::cpm ? kCharactersGoal : kWordsGoal);
}

QString StageGoalLine::plainText() const
{
    // The order and the single space before the unit must stay the same as in the runs of
    // document().
    return unlockText() + accuracyGoal() + joinText() + speedGoal() + QLatin1Char(' ')
           + SpeedUnits::spelledLabel(speedUnit_);
}

QString StageGoalLine::accessibleText() const
{
    // One whole sentence with its own key, so "and" takes the place of the middle dot of
    // joinText().
    return localizedFormat(QStringLiteral("learn.a11y.stageGoal"),
                           QStringLiteral("To unlock the next group, reach %@ accuracy and %@ %@"),
                           {accuracyGoal(), speedGoal(), SpeedUnits::spelledLabel(speedUnit_)});
}

std::unique_ptr<QTextDocument> StageGoalLine::document(qreal width) const
{
    const ThemeColors colors = kit::colors();
    auto doc = std::make_unique<QTextDocument>();
    // The default margin of a QTextDocument would add to both the measured width and height.
    doc->setDocumentMargin(0);
    doc->setDefaultFont(UiFont::systemFractional(kFontPx, QFont::Normal, *this));
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    doc->setDefaultTextOption(option);
    const QColor goal = goalColor();
    // pre-wrap keeps the two spaces on each side of the middle dot.
    doc->setHtml(
        QStringLiteral("<p align=\"center\" style=\"white-space:pre-wrap\">%1</p>")
            .arg(run(unlockText(), colors.dashboardPrimary, false) + run(accuracyGoal(), goal, true)
                 + run(joinText(), colors.dashboardPrimary, false) + run(speedGoal(), goal, true)
                 + run(QLatin1Char(' ') + SpeedUnits::spelledLabel(speedUnit_), colors.dashboardPrimary, false)));
    // With no text width set nothing wraps, and idealWidth() is then the length of the whole line.
    if (width >= 0)
        doc->setTextWidth(width);
    return doc;
}

int StageGoalLine::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(document(width)->size().height()));
}

QSize StageGoalLine::sizeHint() const
{
    const auto doc = document(-1);
    // Rounded up, as a line of 301.4 laid out in 301 would wrap its last word.
    const int ideal = static_cast<int>(std::ceil(doc->idealWidth()));
    return {ideal, heightForWidth(ideal)};
}

QSize StageGoalLine::minimumSizeHint() const
{
    return {80, heightForWidth(80)};
}

void StageGoalLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto doc = document(width());
    // Drawn from the top edge, so height beyond the text stays empty below it.
    doc->drawContents(&painter, rect());
}

}  // namespace tavlo
