#pragma once

#include "kit/KitControl.h"
#include "model/Language.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class AppViewModel;
class DropdownButton;
class LanguageDropdown;

// The flag of a typing language: its two regional-indicator letters drawn in
// the colour-emoji font, or, without that font, the two letters small in a
// rounded box (never two empty glyphs).
namespace LanguageFlag {
QString emojiFamily();
bool emojiFontAvailable();
// Tests: pretend the emoji font is (not) installed; none follows the system.
void setEmojiFontAvailableForTesting(std::optional<bool> available);
// "US" for the US flag.
QString letters(const QString& flag);
qreal width(const QString& flag);
void draw(QPainter& painter, const QRectF& box, const QString& flag);
}  // namespace LanguageFlag

// One language of the picker: check box, flag and name; a fill while the
// dropdown says it is hovered.
class LanguageRow final : public KitControl {
    Q_OBJECT
public:
    LanguageRow(LanguageDropdown& dropdown, Language language, std::function<void()> close, QWidget* parent = nullptr);

    Language language() const { return language_; }
    bool isChecked() const;
    bool showsHoverFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void activate() override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LanguageDropdown& dropdown_;
    Language language_;
    std::function<void()> close_;
};

// The toolbar's typing-language picker: a "map" dropdown labelled with the
// language's name whose panel lays the regional sections out in three
// columns of two. A pick writes the language, then that language's default
// layout, then closes. GUI thread.
class LanguageDropdown final : public QWidget {
    Q_OBJECT
public:
    explicit LanguageDropdown(AppViewModel& settings, QWidget* parent = nullptr);

    DropdownButton* button() const { return button_; }
    AppViewModel& settings() const { return settings_; }

    // The regional sections, two per column.
    static QList<QList<Language::RegionGroup>> columns();
    // The most languages of any column's first section.
    static int firstSectionRowCount();

    std::optional<Language> hoveredLanguage() const { return hovered_; }
    // A leave clears the hover only while it still names that row.
    void updateHoveredLanguage(Language language, bool entered);
    void selectLanguage(Language language, const std::function<void()>& close);

    // The panel the button opens (a fresh one each time), `close` its way out.
    QWidget* buildPanel(const std::function<void()>& close);

Q_SIGNALS:
    void hoveredLanguageChanged();

private:
    void refreshLabel();

    AppViewModel& settings_;
    DropdownButton* button_;
    std::optional<Language> hovered_;
};

}  // namespace tavlo
