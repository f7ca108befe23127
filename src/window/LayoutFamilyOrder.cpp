/*
 * Ranks keyboard-layout families by their place in one fixed list and sorts layouts by that rank.
 * The sort asks for the rank of both sides in each comparison, and the rank is a linear search of
 * a list built on first use and shared from then on. Moving a name in that list is enough to
 * change the sorted order.
 */
#include "window/LayoutFamilyOrder.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace tavlo {

namespace {

const QStringList& familyOrder()
{
    static const QStringList order = {
        QStringLiteral("qwerty"),       QStringLiteral("qwerty_intl"),     QStringLiteral("qwerty_uk"),
        QStringLiteral("dvorak"),       QStringLiteral("colemak"),         QStringLiteral("qwerty_iso"),
        QStringLiteral("brazilian"),    QStringLiteral("brazilian_abnt2"), QStringLiteral("brazilian_pro"),
        QStringLiteral("portuguese"),   QStringLiteral("azerty"),          QStringLiteral("azerty_pc"),
        QStringLiteral("azerty_be"),    QStringLiteral("qwerty_ca"),       QStringLiteral("qwertz"),
        QStringLiteral("qwertz_ch"),    QStringLiteral("italiano"),        QStringLiteral("greek"),
        QStringLiteral("turkish_q"),    QStringLiteral("turkish_f"),       QStringLiteral("romanian_prog"),
        QStringLiteral("romanian_std"), QStringLiteral("polish_prog"),     QStringLiteral("polish_214"),
        QStringLiteral("bulgarian"),    QStringLiteral("jcuken_mac"),      QStringLiteral("jcuken_win"),
        QStringLiteral("phonetic"),
    };
    return order;
}

}  // namespace

int64_t layoutFamilyRank(const QString& family)
{
    // "qwerty" gives 0 and "dvorak" 3; a name not in the list gives -1, which becomes the largest
    // rank instead of sorting first.
    const qsizetype index = familyOrder().indexOf(family, 0);
    return index < 0 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(index);
}

LogicalKeyboardLayouts sortLayoutsByFamily(LogicalKeyboardLayouts layouts)
{
    // Unlisted families all tie at the largest rank, so an unstable sort could shuffle them among
    // themselves.
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const LogicalKeyboardLayout& a, const LogicalKeyboardLayout& b) {
                         return layoutFamilyRank(a.layoutFamily) < layoutFamilyRank(b.layoutFamily);
                     });
    return layouts;
}

}  // namespace tavlo
