#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

// The access keys of one menu (or of the menu bar's titles): the letter
// that, underlined, Alt (on the bar) or the letter alone (in an open menu)
// chooses. Pure; the titles are plain text, in any interface language.
namespace MenuAccessKeys {

// Each title with an access key ("&" before it), no two alike within the
// list (letters compared case-folded), each "&" of the title itself doubled
// so it shows as written. A title takes the first letter of one of its
// words that no earlier title holds, else any letter or digit no earlier
// title holds; a title whose every letter is held gets none. Empty titles
// (dividers) stay empty.
QStringList assign(const QStringList& titles);

// The text as shown: its access key's "&" gone, "&&" back to "&".
QString plainTitle(const QString& text);

// The access key of a title `assign` made, case-folded; empty without one.
QString accessKey(const QString& text);

}  // namespace MenuAccessKeys

}  // namespace tavlo
