/*
 * Carries out what the user does in the library sidebar: renaming, reordering, selecting for
 * deletion and creating texts. The lists are computed anew from the store's visible entries and
 * the search matches on each call, so nothing here has to be kept in step with them. Moves work
 * out a new order of ids and hand it to the store, and are refused while a search is in force.
 * Deletion takes two steps: a request fills the pending list, and confirmDelete() or
 * cancelDelete() empties it. Announcements and position uploads are queued for a later turn of the
 * event loop.
 */
#include "customtext/SidebarActions.h"

#include "customtext/CustomTextActions.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "platform/Announcer.h"
#include "platform/LocalizedFormat.h"
#include "platform/Observable.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace tavlo {

// The state and its store are held by reference and must outlive this object. The upload callback
// may be empty.
SidebarActions::SidebarActions(CustomTextManagerState& state, PositionUpload positionUpload, QObject* parent)
    : QObject(parent), state_(state), store_(state.store()), positionUpload_(std::move(positionUpload))
{
}

void SidebarActions::setRenameDraft(const QString& draft)
{
    setIfChanged(this, renameDraft_, draft, &SidebarActions::renameDraftChanged);
}

void SidebarActions::setRenamingId(const std::optional<QString>& id)
{
    setIfChanged(this, renamingId_, id, &SidebarActions::renamingIdChanged);
}

void SidebarActions::setPendingDelete(const QList<CustomText>& texts)
{
    setIfChanged(this, pendingDelete_, texts, &SidebarActions::pendingDeleteChanged);
}

QList<CustomText> SidebarActions::filteredTexts() const
{
    return tavlo::filteredTexts(store_.visibleEntries(), state_.searchMatchIds());
}

std::optional<QList<LanguageGroup>> SidebarActions::groupedTexts() const
{
    return tavlo::groupedTexts(filteredTexts());
}

std::optional<CustomText> SidebarActions::visibleText(const QString& id) const
{
    return store_.entry(id);
}

void SidebarActions::startRename(const QString& id)
{
    const std::optional<CustomText> text = visibleText(id);
    if (!text)
        return;
    if (renamingId_ && *renamingId_ != id)
        commitRename(*renamingId_);
    setRenameDraft(text->name);
    setRenamingId(id);
}

void SidebarActions::commitRename(const QString& id)
{
    // Only the rename in progress can be committed, so a commit that arrives after cancelRename()
    // does nothing.
    if (renamingId_ != id)
        return;
    setRenamingId(std::nullopt);
    const QString name = renameDraft_.trimmed();
    const std::optional<CustomText> text = visibleText(id);
    // A blank or unchanged name, compared after trimming, ends the rename without a write to the
    // store.
    if (!text || name.isEmpty() || name == text->name)
        return;
    store_.rename(id, name);
}

void SidebarActions::cancelRename()
{
    setRenamingId(std::nullopt);
}

// The texts among which a move of this one is counted: its language section when the list has
// sections, else the whole visible list.
QList<CustomText> SidebarActions::peerTexts(const QString& id) const
{
    const QList<CustomText> visible = store_.visibleEntries();
    const std::optional<QList<LanguageGroup>> groups =
        tavlo::groupedTexts(tavlo::filteredTexts(visible, state_.searchMatchIds()));
    if (groups) {
        const std::optional<CustomText> text = visibleText(id);
        // A text without a language gets the key "", which is also the id of the section for such
        // texts.
        const QString key = text ? text->languageCode.value_or(QString()) : QString();
        for (const LanguageGroup& group : *groups)
            if (text && group.id == key)
                return group.texts;
    }
    // Reached for a flat list, and when the text is unknown or its section is not found.
    return visible;
}

namespace {

qsizetype indexOfId(const QList<CustomText>& texts, const QString& id)
{
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i].id == id)
            return i;
    return -1;
}

QStringList idsOf(const QList<CustomText>& texts)
{
    QStringList ids;
    ids.reserve(texts.size());
    for (const CustomText& text : texts)
        ids.append(text.id);
    return ids;
}

}  // namespace

// `direction` is an offset among the peers, -1 for the one before and 1 for the one after. The
// first peer has none before it (k = -1) and the last none after it.
std::optional<CustomText> SidebarActions::moveNeighbour(const QString& id, int direction) const
{
    // A search hides texts, so the next row shown need not be the next one in the order.
    if (state_.searchMatchIds())
        return std::nullopt;
    const QList<CustomText> peers = peerTexts(id);
    const qsizetype i = indexOfId(peers, id);
    if (i < 0)
        return std::nullopt;
    const qsizetype k = i + direction;
    if (k < 0 || k >= peers.size())
        return std::nullopt;
    return peers[k];
}

// With the order de1, en1, de2, moving de2 by -1 finds de1 as its neighbour in the section and
// gives de2, en1, de1.
void SidebarActions::moveText(const QString& id, int direction)
{
    const std::optional<CustomText> neighbour = moveNeighbour(id, direction);
    if (!neighbour)
        return;
    QStringList ids = idsOf(store_.visibleEntries());
    const qsizetype from = ids.indexOf(id);
    const qsizetype to = ids.indexOf(neighbour->id);
    if (from < 0 || to < 0)
        return;
    // A swap in the whole order: texts of other languages between the two
    // keep their places.
    ids.swapItemsAt(from, to);
    store_.reorder(ids);
    announceMove(id);
}

// Must run after the store has the new order, because the position is looked up again here. It is
// counted from 1 within the peers, so in a sectioned list it is the place in the section.
void SidebarActions::announceMove(const QString& id)
{
    const QList<CustomText> peers = peerTexts(id);
    const qsizetype i = indexOfId(peers, id);
    if (i < 0)
        return;
    const QString message =
        localizedFormat(QStringLiteral("customtext.sidebar.a11y.moved"),
                        QStringLiteral("Moved “%@” to position %lld of %lld"), {peers[i].name, i + 1, peers.size()});
    // A turn later, once the list shows the new order.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            if (Announcer* announcer = state_.announcer())
                announcer->announce(message);
        },
        Qt::QueuedConnection);
}

// `destination` is a position in the list before anything is taken out. For A, B, C, D with offset
// 0 and destination 3, B and C come before, D after, and the result is B, C, A, D. Several moved
// ids keep their list order, whatever the order of `offsets`; repeated offsets count once and
// those outside the list are ignored.
QStringList SidebarActions::movedIds(const QStringList& ids, const QList<int>& offsets, int destination)
{
    const QSet<int> moving(offsets.begin(), offsets.end());
    QStringList before;
    QStringList moved;
    QStringList after;
    for (int i = 0; i < ids.size(); ++i) {
        if (moving.contains(i))
            moved.append(ids[i]);
        else if (i < destination)
            before.append(ids[i]);
        else
            after.append(ids[i]);
    }
    return before + moved + after;
}

void SidebarActions::moveInList(const QList<int>& offsets, int destination)
{
    // The offsets are applied to the full visible list, which is not what the user sees during a
    // search.
    if (state_.searchMatchIds())
        return;
    const QStringList ids = idsOf(store_.visibleEntries());
    store_.reorder(movedIds(ids, offsets, destination));
}

// Offsets and destination count within the one section, not in the whole list.
void SidebarActions::moveInGroup(const QString& sectionId, const QList<int>& offsets, int destination)
{
    if (state_.searchMatchIds())
        return;
    const std::optional<QList<LanguageGroup>> groups = groupedTexts();
    if (!groups)
        return;
    const bool found =
        std::any_of(groups->begin(), groups->end(), [&](const LanguageGroup& group) { return group.id == sectionId; });
    // Without this check an unknown section would still write the joined order and so regroup the
    // whole list.
    if (!found)
        return;
    // Every section's texts together, in section order: the store's order
    // ends up grouped by language.
    QStringList joined;
    // From de1, en1, de2, en2, moving offset 1 of "en" to 0 gives de1, de2, en2, en1.
    for (const LanguageGroup& group : *groups) {
        const QStringList ids = idsOf(group.texts);
        joined += group.id == sectionId ? movedIds(ids, offsets, destination) : ids;
    }
    store_.reorder(joined);
}

void SidebarActions::resetReadingPosition(const QString& id)
{
    store_.resetCursor(id, false, true);
    // A turn after the store's write, as every upload request is; the store
    // holds the request, so the sidebar may go meanwhile.
    QMetaObject::invokeMethod(
        &store_,
        [upload = positionUpload_, id] {
            // With an empty callback only the store's cursor is reset.
            if (upload)
                upload(id);
        },
        Qt::QueuedConnection);
}

// The result is in store order, and selected ids that are not among the visible entries drop out.
QList<CustomText> SidebarActions::selectedTexts() const
{
    QList<CustomText> selected;
    const QSet<QString>& ids = state_.selectedTextIds();
    for (const CustomText& text : store_.visibleEntries())
        if (ids.contains(text.id))
            selected.append(text);
    return selected;
}

// Only asks: the texts go to the pending list and stay in the store until confirmDelete(). While a
// name is being edited the request is ignored.
void SidebarActions::deleteSelection()
{
    if (renamingId_)
        return;
    const QList<CustomText> selected = selectedTexts();
    if (!selected.isEmpty())
        setPendingDelete(selected);
}

void SidebarActions::requestDelete(const QString& id)
{
    const QSet<QString>& ids = state_.selectedTextIds();
    // A request on one of several selected texts means the whole selection. On a text outside the
    // selection, or the only one selected, it means that text alone.
    if (ids.contains(id) && ids.size() > 1) {
        setPendingDelete(selectedTexts());
        return;
    }
    if (const std::optional<CustomText> text = visibleText(id))
        setPendingDelete({*text});
}

void SidebarActions::confirmDelete()
{
    // Copied first, because the next line empties the member. Emptying it before the work also
    // means that a second confirmation finds nothing to delete.
    const QList<CustomText> doomed = pendingDelete_;
    setPendingDelete({});
    if (doomed.isEmpty())
        return;
    QSet<QString> ids;
    for (const CustomText& text : doomed)
        ids.insert(text.id);
    // Worked out before the deletions, to know which text can be selected afterwards.
    QList<CustomText> remaining;
    for (const CustomText& text : store_.visibleEntries())
        if (!ids.contains(text.id))
            remaining.append(text);
    for (const CustomText& text : doomed) {
        store_.deleteText(text.id);
        CustomTextActions::textDeleted(text.id);
    }
    // The selection moves only if its text was deleted: to the first remaining text in store
    // order, or to none when the library is empty.
    const std::optional<QString>& selected = state_.selectedTextId();
    if (selected && ids.contains(*selected))
        state_.setSelectedTextId(remaining.isEmpty() ? std::nullopt : std::optional<QString>(remaining.first().id));
}

void SidebarActions::cancelDelete()
{
    setPendingDelete({});
}

void SidebarActions::createEmptyText()
{
    try {
        // If this throws, the next line is not reached and the selection stays as it was.
        const CustomText text = store_.createEmptyText();
        state_.setSelectedTextId(text.id);
    } catch (...) {
        // A full library or a failed write: nothing to show.
    }
}

}  // namespace tavlo
