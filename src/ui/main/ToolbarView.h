#pragma once

#include <QWidget>

namespace tavlo {

class AppViewModel;
class ContentDropdown;
class CustomTextStore;
class KeyboardLayoutProvider;
class LanguageDropdown;
class LayoutDropdown;
class WordListProvider;

// The main window's row of practice dropdowns: language, layout and
// content, in that order. In learn mode the content dropdown keeps its place
// but is invisible and takes no input. GUI thread.
class ToolbarView final : public QWidget {
    Q_OBJECT
public:
    ToolbarView(AppViewModel& settings, KeyboardLayoutProvider& layouts, WordListProvider& wordLists,
                CustomTextStore& customTexts, QWidget* parent = nullptr);

    LanguageDropdown* languageDropdown() const { return language_; }
    LayoutDropdown* layoutDropdown() const { return layout_; }
    ContentDropdown* contentDropdown() const { return content_; }
    // The content dropdown's opacity now (0 in learn mode).
    qreal contentOpacity() const;

private:
    void followMode();

    AppViewModel& settings_;
    LanguageDropdown* language_;
    LayoutDropdown* layout_;
    ContentDropdown* content_;
};

}  // namespace tavlo
