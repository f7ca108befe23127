#pragma once

#include "model/CardInfoContent.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tavlo {

class AppViewModel;
class CustomTextStore;
class PopoverMenuItem;

// What the section does outside itself.
struct MyTextsActions {
    // Closes the content dropdown's popover.
    std::function<void()> dismiss;
    // Opens a window of the app by its identifier.
    std::function<void(const QString& identifier)> openWindow;
    // The library window's selection before it opens; none:
    // CustomTextManagerState::shared().
    std::function<void(const std::optional<QString>& textId, const QString& languageCode)> prepareSelection;
};

// The CUSTOM TEXTS column of the content dropdown: the language's practice
// texts (five until "more" is asked for), a rule and "Open Library…".
// Made anew with each popover build, so it opens unexpanded; it follows the
// store's entries while open and grows the popover with its rows. GUI
// thread.
class MyTextsSection final : public QWidget {
    Q_OBJECT
public:
    MyTextsSection(AppViewModel& settings, CustomTextStore& store, MyTextsActions actions, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    QList<PopoverMenuItem*> textRows() const { return textRows_; }
    PopoverMenuItem* moreRow() const { return moreRow_; }
    PopoverMenuItem* libraryRow() const { return libraryRow_; }
    // The column's width, asked again whenever the rows change.
    void setWidthRule(std::function<int()> width);

    static CardInfoContent info();

    void select(const QString& id);
    void expand();
    void openLibrary();

private:
    void rebuildRows();

    AppViewModel& settings_;
    CustomTextStore& store_;
    MyTextsActions actions_;
    std::function<int()> width_;
    QVBoxLayout* stack_ = nullptr;
    QList<QWidget*> rows_;
    QList<PopoverMenuItem*> textRows_;
    PopoverMenuItem* moreRow_ = nullptr;
    PopoverMenuItem* libraryRow_ = nullptr;
    bool expanded_ = false;
};

}  // namespace tavlo
