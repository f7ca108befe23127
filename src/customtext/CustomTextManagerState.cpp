#include "customtext/CustomTextManagerState.h"

#include "customtext/CustomTextStore.h"
#include "platform/Observable.h"

#include <algorithm>
#include <utility>

namespace tavlo {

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

CustomTextManagerState::CustomTextManagerState(CustomTextStore& store, QObject* parent)
    : QObject(parent), store_(store)
{
    connect(&store_, &CustomTextStore::loadFinished, this, [this] {
        if (const std::optional<Request> request = std::exchange(waiting_, std::nullopt))
            prepareSelection(request->requestedId, request->languageCode);
    });
}

CustomTextManagerState& CustomTextManagerState::shared()
{
    static auto* state = new CustomTextManagerState(CustomTextStore::shared());
    return *state;
}

void CustomTextManagerState::setSelectedTextId(const std::optional<QString>& id)
{
    setIfChanged(this, selectedTextId_, id, &CustomTextManagerState::selectedTextIdChanged);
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
    waiting_.reset();
    setSelectedTextId(preparedSelection(store_.visibleEntries(), requestedId, selectedTextId_, languageCode));
}

}  // namespace tavlo
