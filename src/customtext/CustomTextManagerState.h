#pragma once

#include "customtext/CustomText.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace tavlo {

class CustomTextStore;

// Which text the library window shows as selected, `previous` the one it
// showed last: the requested text when it exists, else the previous one
// when it still exists, else the first text of `languageCode` (none: the
// first text without a language), else the first text; none for an empty
// library. `texts` in library order.
std::optional<QString> preparedSelection(const QList<CustomText>& texts, const std::optional<QString>& requestedId,
                                         const std::optional<QString>& previous,
                                         const std::optional<QString>& languageCode);

// The library window's selection, kept apart from the window so the main
// window can set it before opening it. GUI thread.
class CustomTextManagerState final : public QObject {
    Q_OBJECT
public:
    explicit CustomTextManagerState(CustomTextStore& store, QObject* parent = nullptr);
    // Over CustomTextStore::shared(); made on first use, never destroyed.
    static CustomTextManagerState& shared();

    const std::optional<QString>& selectedTextId() const { return selectedTextId_; }
    void setSelectedTextId(const std::optional<QString>& id);

    // Chooses the selection by preparedSelection over the visible texts,
    // before the library window opens. A library not read yet is read in
    // the background first, and the selection made once its texts are in.
    void prepareSelection(const std::optional<QString>& requestedId, const std::optional<QString>& languageCode);

Q_SIGNALS:
    void selectedTextIdChanged();

private:
    struct Request {
        std::optional<QString> requestedId;
        std::optional<QString> languageCode;
    };

    CustomTextStore& store_;
    std::optional<QString> selectedTextId_;
    // What was asked for while the library was still being read.
    std::optional<Request> waiting_;
};

}  // namespace tavlo
