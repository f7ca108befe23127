/*
 * Keeps the library window's selection and search in step with the text store. A selection asked
 * for while the store is unread is parked, then chosen when the store reports its load finished. A
 * search goes from the typed query through runSearch, which takes a snapshot of the visible texts,
 * over a short delay into a job, whose answer comes back as the set of matching ids. Setting the
 * query does not search by itself: the caller follows it with runSearch.
 */
#include "customtext/CustomTextManagerState.h"

#include "platform/Announcer.h"
#include "platform/LocalizedFormat.h"
#include "platform/Observable.h"

#include <algorithm>
#include <utility>

namespace tavlo {

// With texts a (de) and b (en), requested x and previous b give b, since x names no text. With no
// previous either, language en gives b, and fr falls through to a, the first.
std::optional<QString> preparedSelection(const QList<CustomText>& texts, const std::optional<QString>& requestedId,
                                         const std::optional<QString>& previous,
                                         const std::optional<QString>& languageCode)
{
    const auto exists = [&texts](const std::optional<QString>& id) {
        return id && std::any_of(texts.begin(), texts.end(), [&](const CustomText& t) { return t.id == *id; });
    };
    if (exists(requestedId))
        return requestedId;
    if (exists(previous))
        return previous;
    for (const CustomText& text : texts)
        if (text.languageCode == languageCode)
            return text.id;
    if (!texts.isEmpty())
        return texts.first().id;
    return std::nullopt;
}

namespace {

QSet<QString> matchInStore(const QString& query, const QList<CustomTextStore::SearchItem>& items, const JobStop& stop)
{
    return CustomTextStore::searchItems(query, items, [&stop] { return stop.requested(); });
}

const QString kMatchSlot = QStringLiteral("match");

}  // namespace

CustomTextManagerState::CustomTextManagerState(CustomTextStore& store, Scheduler& scheduler, QObject* parent)
    : QObject(parent), store_(store), search_(&matchInStore), searchDelay_(scheduler)
{
    // The request is taken out before it is used, because prepareSelection may park a new one if
    // the store is loading again; clearing afterwards would lose that.
    connect(&store_, &CustomTextStore::loadFinished, this, [this] {
        if (const std::optional<Request> request = std::exchange(waiting_, std::nullopt))
            prepareSelection(request->requestedId, request->languageCode);
    });
}

CustomTextManagerState::~CustomTextManagerState() = default;

CustomTextManagerState& CustomTextManagerState::shared()
{
    static auto* state = new CustomTextManagerState(CustomTextStore::shared());
    return *state;
}

void CustomTextManagerState::setSelectedTextId(const std::optional<QString>& id)
{
    // With a and b selected and a primary, writing a again leaves the primary alone but shrinks
    // the set to a, so only selectedTextIdsChanged fires.
    storeSelection(id, id ? QSet<QString>{*id} : QSet<QString>());
}

void CustomTextManagerState::setSelectedTextIds(const QSet<QString>& ids)
{
    // With b primary, the set {b, c} keeps b, while {a, c} moves to whichever member the hash set
    // yields first, so callers can't count on which. Several ids with no primary leave it none.
    std::optional<QString> primary = selectedTextId_;
    if (ids.isEmpty())
        primary.reset();
    else if (ids.size() == 1)
        primary = *ids.cbegin();
    else if (primary && !ids.contains(*primary))
        primary = *ids.cbegin();
    storeSelection(std::move(primary), ids);
}

void CustomTextManagerState::storeSelection(std::optional<QString> id, QSet<QString> ids)
{
    // Both are stored before either notifies, so no observer sees them
    // disagree.
    const bool idChanged = selectedTextId_ != id;
    // Compared before the moves below, which leave the arguments unusable.
    const bool idsChanged = selectedTextIds_ != ids;
    selectedTextId_ = std::move(id);
    selectedTextIds_ = std::move(ids);
    if (idChanged)
        Q_EMIT selectedTextIdChanged();
    if (idsChanged)
        Q_EMIT selectedTextIdsChanged();
}

void CustomTextManagerState::setSearchQuery(const QString& query)
{
    // "garten " asks what "garten" asked.
    if (query.trimmed() != searchQuery_.trimmed())
        query_.changed();
    setIfChanged(this, searchQuery_, query, &CustomTextManagerState::searchQueryChanged);
}

void CustomTextManagerState::setSearchMatchIds(const std::optional<QSet<QString>>& ids)
{
    setIfChanged(this, searchMatchIds_, ids, &CustomTextManagerState::searchMatchIdsChanged);
}

void CustomTextManagerState::prepareSelection(const std::optional<QString>& requestedId,
                                              const std::optional<QString>& languageCode)
{
    // Chosen among no texts, the selection would stay empty.
    if (!store_.isLoaded() || store_.isLoading()) {
        waiting_ = Request{requestedId, languageCode};
        store_.loadInBackground();
        return;
    }
    // A request still parked is older than this one and would otherwise override it at the next
    // loadFinished.
    waiting_.reset();
    setSelectedTextId(preparedSelection(store_.visibleEntries(), requestedId, selectedTextId_, languageCode));
}

void CustomTextManagerState::setSearchFunction(SearchFunction search)
{
    // An empty function brings the default back. A match already started keeps the function it
    // copied; one still in its delay uses the new one.
    search_ = search ? std::move(search) : SearchFunction(&matchInStore);
}

void CustomTextManagerState::runSearch()
{
    // Both go first, even for a blank query, so no late answer can refill matches that were just
    // cleared. Typing three letters within 0.25 s calls this three times, and only the last call
    // starts a match.
    searchDelay_.cancel();
    jobs_.cancel(kMatchSlot);
    const QString query = searchQuery_.trimmed();
    if (query.isEmpty()) {
        setSearchMatchIds(std::nullopt);
        return;
    }
    // The texts as they are now: a text added while the query stands is
    // not matched until the query changes.
    QList<CustomTextStore::SearchItem> items;
    for (const CustomText& text : store_.visibleEntries()) {
        // An id that names no valid file is left out and never matches.
        if (const auto path = store_.textFilePath(text.id, CustomTextStore::TextFile::cleaned))
            items.append({text.id, text.name, *path});
    }
    searchDelay_.schedule(kSearchDelaySeconds, [this, query, items] { startMatch(query, items); });
}

void CustomTextManagerState::startMatch(const QString& query, const QList<CustomTextStore::SearchItem>& items)
{
    // A newer search cancels it; a query edited away from it meanwhile
    // (without a new search yet) drops its answer.
    jobs_.start(
        kMatchSlot, {.reads = {query_}},
        [search = search_, query, items](const JobStop& stop) { return search(query, items, stop); },
        [this](QSet<QString> ids) {
            const qsizetype found = ids.size();
            setSearchMatchIds(std::move(ids));
            if (announcer_)
                announcer_->announce(localizedFormat(QStringLiteral("customtext.sidebar.searchResults.a11y"),
                                                     QStringLiteral("%lld texts found"), {found}));
        });
}

}  // namespace tavlo
