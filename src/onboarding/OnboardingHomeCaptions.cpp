/*
 * Builds the two captions of the home-keys page as lines of tokens and flattens a caption to plain
 * text. Localized phrases are split into word tokens, key chips are named from the layout's
 * labels, and punctuation goes in as a token of its own. The tables are function-local statics,
 * built on the first call and handed out by const reference.
 */
#include "onboarding/OnboardingHomeCaptions.h"

#include "model/Unicode.h"
#include "platform/Localized.h"

#include <QHash>

namespace tavlo::OnboardingHomeCaptions {
namespace {

using Kind = CaptionToken::Kind;

// Covers only the eight letter-row keys; value() on a code not listed, such as 49, gives an empty
// string.
const QHash<quint16, QString>& fallbackKeyNames()
{
    static const QHash<quint16, QString> names = {
        {0, QStringLiteral("A")},  {1, QStringLiteral("S")},  {2, QStringLiteral("D")},  {3, QStringLiteral("F")},
        {38, QStringLiteral("J")}, {40, QStringLiteral("K")}, {37, QStringLiteral("L")}, {41, QStringLiteral(";")},
    };
    return names;
}

}  // namespace

const QSet<quint16>& bumpKeyCodes()
{
    static const QSet<quint16> codes = {3, 38};
    return codes;
}

const QSet<quint16>& restingKeyCodes()
{
    static const QSet<quint16> codes = {0, 1, 2, 3, 38, 40, 37, 41, 49};
    return codes;
}

const QList<quint16>& leftHomeKeyCodes()
{
    // A list, not a set, because revealedCaption appends one chip per entry in this order.
    static const QList<quint16> codes = {0, 1, 2, 3};
    return codes;
}

const QList<quint16>& rightHomeKeyCodes()
{
    static const QList<quint16> codes = {38, 40, 37, 41};
    return codes;
}

QString keyName(const KeyLabels& labels, quint16 keyCode)
{
    const auto found = labels.constFind(keyCode);
    // A missing entry and an empty label end up the same here, so both take the fallback below.
    const QString label = found == labels.constEnd() ? QString() : found->normal;
    if (label.isEmpty())
        return fallbackKeyNames().value(keyCode);
    // Counts graphemes, not QChars, so a letter stored as several code units still qualifies. A
    // key labelled "f" reads "F"; ";" is no letter and stays as it is.
    if (text::graphemes(label).size() == 1 && text::isLetter(label))
        return label.toUpper();
    return label;
}

CaptionLine wordTokens(const QString& text)
{
    CaptionLine line;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts))
        line.append({Kind::word, piece});
    return line;
}

Caption anchorCaption(const KeyLabels& labels)
{
    CaptionLine first = wordTokens(
        localized(QStringLiteral("onboarding.hands.caption.anchor.lead"), QStringLiteral("Feel the little bumps on")));
    first.append({Kind::key, keyName(labels, 3)});
    // Appended whole, not through wordTokens, so a translation with a space in it stays one token.
    first.append(
        {Kind::word, localized(QStringLiteral("onboarding.hands.caption.conjunction.and"), QStringLiteral("and"))});
    first.append({Kind::key, keyName(labels, 38)});
    first.append({Kind::punct, QStringLiteral(".")});
    return {first, wordTokens(localized(QStringLiteral("onboarding.hands.caption.anchor.tail"),
                                        QStringLiteral("That's where your index fingers rest.")))};
}

Caption revealedCaption(const KeyLabels& labels)
{
    CaptionLine first = wordTokens(
        localized(QStringLiteral("onboarding.hands.caption.revealed.left"), QStringLiteral("Rest your left hand on")));
    for (const quint16 code : leftHomeKeyCodes())
        first.append({Kind::key, keyName(labels, code)});
    first.append(wordTokens(
        localized(QStringLiteral("onboarding.hands.caption.revealed.right"), QStringLiteral("and your right on"))));
    for (const quint16 code : rightHomeKeyCodes())
        first.append({Kind::key, keyName(labels, code)});
    first.append({Kind::punct, QStringLiteral(".")});
    return {first, wordTokens(localized(QStringLiteral("onboarding.hands.caption.revealed.tail"),
                                        QStringLiteral("Come back here after every key press.")))};
}

QString captionText(const Caption& caption)
{
    QStringList lines;
    for (const CaptionLine& line : caption) {
        QString text;
        for (const CaptionToken& token : line) {
            // The tokens "on", "F", "and", "J", "." become "on F and J.": the empty check keeps a
            // space off the start of the line, the kind check keeps one off the full stop.
            if (token.kind != Kind::punct && !text.isEmpty())
                text += u' ';
            text += token.text;
        }
        lines << text;
    }
    return lines.join(u' ');
}

}  // namespace tavlo::OnboardingHomeCaptions
