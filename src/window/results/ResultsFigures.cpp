/*
 * Turns a session's result and the changes carried by its inputs into display texts, arrows,
 * colour roles and spoken labels. The three builders (figures, thisSessionRows and
 * personalBestRows) take the effective delta once and fill three specs in a fixed order, using the
 * small helpers for markers and labels. Whether a number went up and whether that is an
 * improvement are handled separately, because fewer typos are better. Colours remain roles until
 * color looks them up in a palette. No results are kept between calls, so a changed input or speed
 * unit needs a new call.
 */
#include "window/results/ResultsFigures.h"

#include "appmodel/ResultAccentColor.h"
#include "model/PercentFormat.h"
#include "platform/Localized.h"

#include <QStringList>
#include <cmath>

namespace tavlo::results {
namespace {

// Stands in for a personal best value that is not recorded.
const QString kDash = QStringLiteral("\u2013");

QString upWord()
{
    return localized(QStringLiteral("results.a11y.deltaUp"), QStringLiteral("up"));
}
QString downWord()
{
    return localized(QStringLiteral("results.a11y.deltaDown"), QStringLiteral("down"));
}
QString regressionText()
{
    return localized(QStringLiteral("results.a11y.regression"), QStringLiteral(" (regression)"));
}
QString accuracyCaption()
{
    return localized(QStringLiteral("results.metric.accuracy"), QStringLiteral("ACCURACY"));
}
QString typosCaption()
{
    return localized(QStringLiteral("results.metric.typos"), QStringLiteral("TYPOS"));
}

// The whole-number part of |d| in decimal digits.
QString wholeText(double d)
{
    return QString::number(static_cast<qint64>(std::trunc(std::fabs(d))));
}

// Drops the sign like wholeText but keeps one decimal: -1.2 gives "1.2%".
QString percentText(double d)
{
    return PercentFormat::digits(std::fabs(d), 1) + QLatin1Char('%');
}

// ", up 3" or ", down 2 (regression)".
QString spokenChange(bool up, const QString& text, bool improvement)
{
    QString s = QStringLiteral(", ") + (up ? upWord() : downWord()) + QLatin1Char(' ') + text;
    if (!improvement)
        s += regressionText();
    return s;
}

// The caller picks the colour for a change for the worse: headline figures and session rows pass
// the error role, personal bests the dimmed one.
ResultsColor markerColor(bool improvement, ResultsColor otherwise)
{
    return improvement ? ResultsColor::success : otherwise;
}

// A headline figure's whole-number change: present when d is present and
// not 0; `upIsBetter` false for typos.
std::optional<ResultsMarker> wholeMarker(std::optional<qint64> d, bool upIsBetter)
{
    if (!d || *d == 0)
        return std::nullopt;
    // The arrow follows the sign alone, the colour follows the improvement. For typos a change of
    // -2 gives an arrow down in the success colour.
    const bool improvement = upIsBetter ? *d > 0 : *d < 0;
    return ResultsMarker{wholeText(static_cast<double>(*d)), *d > 0, markerColor(improvement, ResultsColor::error)};
}

// Reads, for example, "72 WPM, up 3". The improvement flag matters only when there is a marker, so
// callers may pass false for an absent change. The marker must be set before this is called.
QString figureLabel(const FigureSpec& f, bool improvement)
{
    QString s = f.value + f.unit + QLatin1Char(' ') + f.caption;
    if (f.marker)
        s += spokenChange(f.marker->arrowUp, f.marker->text, improvement);
    return s;
}

}  // namespace

QString accuracyText(double accuracy)
{
    if (accuracy >= 100)
        return QStringLiteral("100");
    return PercentFormat::digits(accuracy, 1);
}

std::optional<QString> accuracyChangeText(double accuracy, std::optional<double> change)
{
    // The negated comparison also rejects NaN, which would pass a plain "less than 0.05" test.
    if (!change || !(std::fabs(*change) >= 0.05))
        return std::nullopt;
    // Compares the texts as shown, since a change can pass the threshold and still be invisible.
    // At 96.04 with a change of 0.06, both 96.04 and 95.98 read "96.0", so no change is reported.
    if (accuracyText(accuracy) == accuracyText(accuracy - *change))
        return std::nullopt;
    return percentText(*change);
}

// Each figure is built in the same order: value and caption, then marker, then spoken label,
// because figureLabel reads the fields set before it.
std::array<FigureSpec, 3> figures(const ResultsInputs& inputs, bool differentiateWithoutColor)
{
    const SessionResult& r = inputs.result;
    const LearnSessionDelta delta = inputs.effectiveDelta();
    const bool cpm = inputs.speedUnit == SpeedUnit::cpm;
    std::array<FigureSpec, 3> out;

    FigureSpec& speed = out[0];
    speed.value = QString::number(cpm ? r.cpm : r.wpm);
    speed.caption = cpm ? QStringLiteral("CPM") : QStringLiteral("WPM");
    std::optional<qint64> speedChange;
    // The change is held in words per minute, and a word counts as five characters. A change of 3
    // WPM therefore shows as 15 when the unit is CPM, while an absent change stays absent rather
    // than becoming 0.
    if (delta.wpm)
        speedChange = *delta.wpm * (cpm ? 5 : 1);
    speed.marker = wholeMarker(speedChange, true);
    speed.spokenLabel = figureLabel(speed, speedChange && *speedChange > 0);

    FigureSpec& accuracy = out[1];
    accuracy.value = accuracyText(r.accuracy);
    accuracy.unit = QStringLiteral("%");
    accuracy.color = ResultsColor::accuracy;
    accuracy.caption = accuracyCaption();
    // The shape tells the accuracy bands apart without colour. Each lower bound belongs to its
    // band: 95 gets the seal, 94.9 and 85 the minus circle, 84.9 the triangle.
    if (differentiateWithoutColor) {
        if (r.accuracy >= 95)
            accuracy.shapeSymbol = QStringLiteral("checkmark.seal.fill");
        else if (r.accuracy >= 85)
            accuracy.shapeSymbol = QStringLiteral("minus.circle.fill");
        else
            accuracy.shapeSymbol = QStringLiteral("exclamationmark.triangle.fill");
    }
    if (const auto text = accuracyChangeText(r.accuracy, delta.accuracy)) {
        // Reading the optional is fine here, since accuracyChangeText returns a text only when the
        // change is present.
        const bool up = *delta.accuracy > 0;
        accuracy.marker = ResultsMarker{*text, up, markerColor(up, ResultsColor::error)};
    }
    accuracy.spokenLabel = figureLabel(accuracy, accuracy.marker && accuracy.marker->arrowUp);

    FigureSpec& typos = out[2];
    typos.value = QString::number(r.incorrectChars);
    typos.color = r.incorrectChars > 0 ? ResultsColor::error : ResultsColor::primary;
    typos.caption = typosCaption();
    // Zero typos get no symbol, matching the value colour, which turns to the error role only
    // above zero.
    if (differentiateWithoutColor && r.incorrectChars > 0)
        typos.shapeSymbol = QStringLiteral("exclamationmark.triangle.fill");
    typos.marker = wholeMarker(delta.typos, false);
    typos.spokenLabel = figureLabel(typos, delta.typos && *delta.typos < 0);
    return out;
}

QString thisSessionCaption()
{
    return localized(QStringLiteral("results.section.thisSession"), QStringLiteral("THIS SESSION"));
}

QString personalBestCaption()
{
    return localized(QStringLiteral("results.section.personalBest"), QStringLiteral("PERSONAL BEST"));
}

// Splitting keeps empty parts and they are skipped but joined again, so repeated spaces survive.
// It gives the spoken labels normal capitals in place of the all-capital captions.
QString capitalizedWords(const QString& text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (word.isEmpty())
            continue;
        word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

std::array<ResultsRowSpec, 3> thisSessionRows(const ResultsInputs& inputs)
{
    const SessionResult& r = inputs.result;
    const LearnSessionDelta delta = inputs.effectiveDelta();
    // Holds what differs between the three rows, so that one loop can build them all. A missing
    // change stays empty and yields no marker.
    struct Row {
        QString caption;
        qint64 value;
        ResultsColor color;
        std::optional<qint64> d;
        bool upIsBetter;
    };
    const Row rows[3] = {
        {localized(QStringLiteral("results.metric.typed"), QStringLiteral("TYPED")), r.correctChars + r.incorrectChars,
         ResultsColor::primary, delta.typed, true},
        {localized(QStringLiteral("results.metric.correct"), QStringLiteral("CORRECT")), r.correctChars,
         ResultsColor::primary, delta.correct, true},
        {localized(QStringLiteral("results.metric.incorrect"), QStringLiteral("INCORRECT")), r.incorrectChars,
         r.incorrectChars > 0 ? ResultsColor::error : ResultsColor::primary, delta.incorrect, false},
    };
    std::array<ResultsRowSpec, 3> out;
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        ResultsRowSpec& spec = out[static_cast<size_t>(i)];
        spec.value = QString::number(row.value);
        spec.color = row.color;
        spec.caption = row.caption;
        spec.marker = wholeMarker(row.d, row.upIsBetter);
        // Only the first row's label names the section, so the heading is spoken once: "This
        // Session, 250 typed", then "240 correct".
        QString label = i == 0 ? capitalizedWords(thisSessionCaption()) + QStringLiteral(", ") : QString();
        label += spec.value + QLatin1Char(' ') + row.caption.toLower();
        // A marker exists only for a present, nonzero change, which is what allows d to be read
        // here. For whole numbers, at least 1 means the same as above 0.
        if (spec.marker) {
            const bool improvement = row.upIsBetter ? *row.d > 0 : *row.d < 0;
            label += spokenChange(*row.d >= 1, spec.marker->text, improvement);
        }
        spec.spokenLabel = label;
    }
    return out;
}

std::optional<std::array<ResultsRowSpec, 3>> personalBestRows(const ResultsInputs& inputs, bool ready)
{
    // Without a best speed the whole column is left out, even if a best accuracy or a fewest typos
    // is recorded.
    const std::optional<qint64> best = inputs.bestSpeed();
    if (!best)
        return std::nullopt;
    const LearnSessionDelta delta = inputs.effectiveDelta();
    const bool cpm = inputs.speedUnit == SpeedUnit::cpm;
    const std::optional<double> bestAccuracy = inputs.bestAccuracy();
    const std::optional<qint64> fewest = inputs.fewestTypos();
    const QString newRecord = localized(QStringLiteral("results.a11y.newRecord"), QStringLiteral(", new record"));

    std::array<ResultsRowSpec, 3> out;
    // Completes a row whose caption, value, marker and newRecord are already set, so it has to run
    // last. It reads d only behind the marker, and each caller sets a marker only when its change
    // is present. It also replaces the marker's provisional dimmed colour with the success role
    // for an improvement.
    auto finish = [&](ResultsRowSpec& row, std::optional<double> d, bool upIsBetter, bool up, QString prefix) {
        QString label = prefix + row.caption.toLower() + QLatin1Char(' ') + row.value;
        if (row.marker) {
            const bool improvement = upIsBetter ? *d > 0 : *d < 0;
            row.marker->color = markerColor(improvement, ResultsColor::labelDim);
            label += spokenChange(up, row.marker->text, improvement);
        }
        if (row.newRecord)
            label += newRecord;
        row.spokenLabel = label;
    };

    ResultsRowSpec& speed = out[0];
    speed.caption = SpeedUnits::label(inputs.speedUnit);
    speed.value = QString::number(*best * (cpm ? 5 : 1));
    std::optional<double> speedChange;
    if (delta.pbWpm)
        speedChange = static_cast<double>(*delta.pbWpm * (cpm ? 5 : 1));
    if (speedChange && std::fabs(*speedChange) >= 1)
        speed.marker = ResultsMarker{wholeText(*speedChange), *speedChange > 0, ResultsColor::labelDim};
    // Tested on the WPM change, so switching the unit cannot alter whether a record is reported.
    speed.newRecord = ready && delta.pbWpm && *delta.pbWpm >= 1;
    speed.identity = QStringLiteral("pb-wpm-") + QString::number(delta.pbWpm.value_or(0));
    speed.burstDelay = 0.2;
    speed.chime = 0;
    finish(speed, speedChange, true, speedChange && *speedChange > 0,
           capitalizedWords(personalBestCaption()) + QStringLiteral(", "));

    ResultsRowSpec& accuracy = out[1];
    accuracy.caption = accuracyCaption();
    accuracy.value = bestAccuracy ? accuracyText(*bestAccuracy) : kDash;
    // Unlike the headline figure, this compares only the size of the change with 0.05 and does not
    // check whether the two shown accuracies differ.
    if (delta.pbAcc && std::fabs(*delta.pbAcc) >= 0.05)
        accuracy.marker = ResultsMarker{percentText(*delta.pbAcc), *delta.pbAcc > 0, ResultsColor::labelDim};
    // Has no 0.05 threshold: a gain of 0.03 is a new record although it shows no marker.
    accuracy.newRecord = ready && delta.pbAcc && *delta.pbAcc > 0;
    // Seventeen significant digits tell any two different doubles apart, so two gains that look
    // alike after rounding still get different identities.
    accuracy.identity =
        QStringLiteral("pb-acc-") + (delta.pbAcc ? QString::number(*delta.pbAcc, 'g', 17) : QStringLiteral("0.0"));
    accuracy.burstDelay = 0.4;
    accuracy.chime = 1;
    finish(accuracy, delta.pbAcc, true, delta.pbAcc && *delta.pbAcc > 0, {});

    ResultsRowSpec& typos = out[2];
    typos.caption = typosCaption();
    // No recorded fewest typos is shown as missing, not as a perfect 0.
    typos.value = fewest ? QString::number(*fewest) : kDash;
    typos.color = fewest && *fewest > 0 ? ResultsColor::error : ResultsColor::primary;
    std::optional<double> typosChange;
    if (delta.pbTypos)
        typosChange = static_cast<double>(*delta.pbTypos);
    if (typosChange && std::fabs(*typosChange) >= 1)
        typos.marker = ResultsMarker{wholeText(*typosChange), *typosChange > 0, ResultsColor::labelDim};
    // Here a record means a negative change, the reverse of the two rows above.
    typos.newRecord = ready && delta.pbTypos && *delta.pbTypos < 0;
    typos.identity = QStringLiteral("pb-typos-") + QString::number(delta.pbTypos.value_or(0));
    typos.burstDelay = 0.65;
    typos.chime = 2;
    finish(typos, typosChange, false, typosChange && *typosChange >= 1, {});
    return out;
}

// The accuracy role is the one that depends on the inputs and not on the palette passed in; the
// other roles are plain palette lookups.
QColor color(ResultsColor role, const ThemeColors& palette, const ResultsInputs& inputs)
{
    switch (role) {
    case ResultsColor::primary:
        return palette.dashboardPrimary;
    case ResultsColor::error:
        return palette.textError;
    case ResultsColor::success:
        return palette.successGreen;
    case ResultsColor::labelDim:
        return palette.dashboardLabelDim;
    case ResultsColor::accuracy:
        return resultAccentColor(inputs.accuracyStars(), inputs.learn.has_value(), inputs.result.accuracy);
    }
    // Reached only for a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new role is not handled.
    return palette.dashboardPrimary;
}

}  // namespace tavlo::results
