#pragma once

#include "customtext/CustomText.h"
#include "model/WordSet.h"
#include "window/ContentDropdownModel.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class AppViewModel;
class CustomTextStore;
class DropdownButton;
class PillToggle;
class WordListProvider;

// One add-on switch row of the content panel: a glyph (or the Smart Drill
// symbol), the label and a small switch bound to one setting. While the
// add-ons are off it is dimmed, shows off and takes no click, and the
// setting keeps its stored value.
class ContentToggleRow final : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    ContentToggleRow(QString glyph, bool glyphIsSymbol, QString label, Binding binding, bool addOnsDisabled,
                     QWidget* parent = nullptr);

    PillToggle* toggle() const { return toggle_; }
    bool addOnsDisabled() const { return addOnsDisabled_; }
    // Shows the setting again after it changed elsewhere.
    void refresh();

private:
    Binding binding_;
    bool addOnsDisabled_;
    PillToggle* toggle_;
};

// The toolbar's content picker: the word set of the typing language or one
// of the user's texts, the add-ons and Smart Drill. It only writes the
// settings model; what a change starts is someone else's. GUI thread.
class ContentDropdown final : public QWidget {
    Q_OBJECT
public:
    ContentDropdown(AppViewModel& settings, WordListProvider& wordLists, CustomTextStore& customTexts,
                    QWidget* parent = nullptr);

    DropdownButton* button() const { return button_; }
    // How the custom texts section opens the library window.
    void setOpenWindow(std::function<void(const QString&)> openWindow) { openWindow_ = std::move(openWindow); }

    QList<WordSet> languageWordSets() const;
    std::optional<CustomText> selectedText() const;
    bool addOnsDisabled() const;
    QString buttonLabel() const;
    // The practice texts of the typing language or of no language.
    QList<CustomText> languageTexts() const;
    ContentColumnWidths columnWidths() const;

    void selectWordSet(const QString& id, const std::function<void()>& close);

    static constexpr qreal kCustomLabelMaxWidth = 280;

    // The panel the button opens (a fresh one each time), `close` its way out.
    QWidget* buildPanel(const std::function<void()>& close);

private:
    QWidget* buildBody(const std::function<void()>& close);
    QWidget* buildWordSetColumn(const std::function<void()>& close, QWidget* parent);
    QWidget* buildAddToLessonColumn(QWidget* parent);
    QWidget* buildMyTextsSection(const std::function<void()>& close, QWidget* parent);
    void refreshButton();

    AppViewModel& settings_;
    WordListProvider& wordLists_;
    CustomTextStore& customTexts_;
    DropdownButton* button_;
    std::function<void(const QString&)> openWindow_;
};

}  // namespace tavlo
