// Finding texts by a query in their name or cleaned text.

#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextStore.h"

namespace tavlo {

QSet<QString> CustomTextStore::searchItems(const QString& query, const QList<SearchItem>& items,
                                           const std::function<bool()>& isCancelled)
{
    QSet<QString> found;
    for (const SearchItem& item : items) {
        if (isCancelled && isCancelled())
            break;
        if (item.name.contains(query, Qt::CaseInsensitive)) {
            found.insert(item.id);
            continue;
        }
        auto text = readTextFile(item.cleanedFilePath);
        if (!text)
            continue;
        // A query may run on across a paragraph end, where the marker sits
        // between the last word and the space.
        if (text->contains(query, Qt::CaseInsensitive)
            || text->remove(QChar(CustomTextCleaner::paragraphMarker)).contains(query, Qt::CaseInsensitive))
            found.insert(item.id);
    }
    return found;
}

}  // namespace tavlo
