#pragma once

#include "kit/KitAccessibility.h"
#include "settings/LocalizedText.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QToolButton>
#include <optional>

class QMenu;

namespace tavlo {

class SettingsHelpButton;

// The menu button of a picker row: the chosen value's text, then a small
// up-and-down badge, on a faint rounded fill while the pointer is over it.
// Assistive technologies read the row's title as its name and the chosen
// text as its value. GUI thread.
class PickerMenuButton final : public QToolButton, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kBadge = 16;
    static constexpr int kPadX = 8;
    static constexpr int kPadY = 4;

    explicit PickerMenuButton(QWidget* parent = nullptr);

    void setValueText(const QString& text);
    const QString& valueText() const { return valueText_; }
    void setAccessibleTitle(const QString& title) { title_ = title; }
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::ButtonMenu; }
    QString accessibleText() const override { return title_; }
    QString accessibleValue() const override { return valueText_; }
    bool accessibleLeaf() const override { return true; }
    bool accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString valueText_;
    QString title_;
    bool hovered_ = false;
};

// A picker row's title: drawn, but not an element of its own, since the
// menu button carries it as its name.
class PickerTitleLabel final : public QLabel, public AccessibleControl {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QAccessible::Role accessibleRole() const override { return QAccessible::NoRole; }
    QString accessibleText() const override { return {}; }
    void addAccessibleState(QAccessible::State& state) const override { state.invisible = true; }
    bool accessibleLeaf() const override { return true; }
};

// One row of the export window's pickers: a title, space, the menu button
// and a help button. The menu lists the groups in order; a titled group
// starts with its title as a disabled bold header. Choosing an item emits
// its position over all groups. GUI thread.
class PickerRow final : public QWidget {
    Q_OBJECT
public:
    struct Group {
        std::optional<QString> title;
        QStringList labels;
        friend bool operator==(const Group&, const Group&) = default;
    };

    // Write keys and defaults as literals at the call site.
    PickerRow(LocalizedKey title, LocalizedKey helpMessage, QWidget* parent = nullptr);

    // The groups and the chosen item's position over all of them.
    void setGroups(const QList<Group>& groups, qsizetype selected);
    // A new title (the content row's changes with the mode).
    void setTitleKey(LocalizedKey title, LocalizedKey helpMessage);
    // Looks the title up again.
    void relabel();

    const QList<Group>& groups() const { return groups_; }
    qsizetype selectedIndex() const { return selected_; }
    PickerMenuButton* menuButton() const { return button_; }
    QMenu* menu() const { return menu_; }
    QLabel* titleLabel() const { return title_; }
    SettingsHelpButton* helpButton() const { return help_; }

    // The item `index` over all groups, as a click on it would.
    void choose(qsizetype index);

    // The position over all groups of the first option whose id equals
    // `value` (none matches none); the first option when nothing matches.
    template <typename Option>
    static qsizetype selectedOption(const QList<QList<Option>>& groups, const std::optional<QString>& value)
    {
        qsizetype index = 0;
        for (const auto& items : groups) {
            for (const Option& option : items) {
                if (option.id == value)
                    return index;
                ++index;
            }
        }
        return 0;
    }

Q_SIGNALS:
    void chosen(qsizetype index);

private:
    void rebuildMenu();

    LocalizedKey titleKey_;
    LocalizedKey helpKey_;
    QLabel* title_;
    PickerMenuButton* button_;
    QMenu* menu_;
    SettingsHelpButton* help_;
    QList<Group> groups_;
    qsizetype selected_ = 0;
};

}  // namespace tavlo
