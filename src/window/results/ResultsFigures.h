#pragma once

#include "settings/ThemeColors.h"
#include "window/results/ResultsInputs.h"

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace tavlo {

// The colours the figures and columns draw with, by role; `accuracy` is
// the result's accent (star colour or accuracy band).
enum class ResultsColor { primary, error, success, labelDim, accuracy };

// A change beside a figure or a row: the text, its arrow and colour.
struct ResultsMarker {
    QString text;
    bool arrowUp = false;
    ResultsColor color = ResultsColor::success;

    bool operator==(const ResultsMarker&) const = default;
};

// One headline figure (speed, accuracy, typos).
struct FigureSpec {
    QString value;
    QString unit;  // "%" for accuracy, else empty
    ResultsColor color = ResultsColor::primary;
    QString caption;
    std::optional<QString> shapeSymbol;  // only with differentiate without colour
    std::optional<ResultsMarker> marker;
    QString spokenLabel;
};

// One row of the THIS SESSION or PERSONAL BEST column.
struct ResultsRowSpec {
    QString value;
    ResultsColor color = ResultsColor::primary;
    QString caption;
    std::optional<ResultsMarker> marker;
    QString spokenLabel;
    // PERSONAL BEST only.
    bool newRecord = false;
    QString identity;
    double burstDelay = 0;
    int chime = 0;
};

namespace results {

// "100" at 100 or more, else "%.1f".
QString accuracyText(double accuracy);
// The accuracy figure's change text for the current accuracy and its change
// d: none when d is absent, below 0.05 in size, or when the accuracy before
// and after read alike.
std::optional<QString> accuracyChangeText(double accuracy, std::optional<double> change);

// Speed, accuracy, typos.
std::array<FigureSpec, 3> figures(const ResultsInputs& inputs, bool differentiateWithoutColor);
// Typed, correct, incorrect.
std::array<ResultsRowSpec, 3> thisSessionRows(const ResultsInputs& inputs);
// Speed, accuracy and typos bests; none without a best speed. The
// new-record marks need `ready` (the star rating has filled).
std::optional<std::array<ResultsRowSpec, 3>> personalBestRows(const ResultsInputs& inputs, bool ready);

// The section captions ("THIS SESSION", "PERSONAL BEST").
QString thisSessionCaption();
QString personalBestCaption();
// "THIS SESSION" → "This Session".
QString capitalizedWords(const QString& text);

// The colour of a role in `palette`; `accuracy` is resultAccentColor.
QColor color(ResultsColor role, const ThemeColors& palette, const ResultsInputs& inputs);

}  // namespace results

}  // namespace tavlo
