#pragma once

#include "model/CardInfoContent.h"
#include "stats/views/StatsToolbarRules.h"
#include "window/toolbar/HoverFillButton.h"
#include "window/toolbar/ProfileFilterDropdown.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QHBoxLayout;

namespace tavlo {

class DropdownButton;
class KeyboardHintButton;
class KeyboardLayoutProvider;
class StatsToolbarModel;

// The statistics bar of the toolbar's left row: the tab button, then the
// tab's language and layout filters (Learn, Practice) or the period and
// year buttons (Trends), as statsBarControls says. A control that does not
// apply does not exist. It keeps nothing of its own: the controls are built
// anew when the tab, the offered lists or the years change, and relabelled
// on any other change of the model. GUI thread.
class StatsToolbarBar final : public QWidget {
    Q_OBJECT
public:
    StatsToolbarBar(StatsToolbarModel& model, const KeyboardLayoutProvider* layouts, QWidget* parent = nullptr);
    ~StatsToolbarBar() override;

    StatsBarControls controls() const { return shape_.controls; }
    DropdownButton* tabButton() const { return tab_; }
    DropdownButton* languageButton() const;
    DropdownButton* layoutButton() const;
    DropdownButton* periodButton() const { return period_; }
    DropdownButton* yearButton() const { return year_; }

    // The popovers' content (a fresh one each time), `close` their way out.
    QWidget* buildTabPanel(const std::function<void()>& close);
    QWidget* buildPeriodPanel(const std::function<void()>& close);
    QWidget* buildYearPanel(const std::function<void()>& close);
    ProfileFilterDropdown<QString>* languageFilter() const { return language_.get(); }
    ProfileFilterDropdown<QString>* layoutFilter() const { return layout_.get(); }

    static QString tabIcon(ProfileTab tab);
    static CardInfoContent statsInfo();
    static CardInfoContent periodInfo();
    static CardInfoContent languageInfo(ProfileTab tab);
    static CardInfoContent layoutInfo(ProfileTab tab);

private:
    struct Shape {
        StatsBarControls controls;
        ProfileTab tab = ProfileTab::allHistory;
        QStringList languages;
        QStringList layouts;
        QList<int> years;
        bool operator==(const Shape&) const = default;
    };

    Shape currentShape() const;
    void refresh();
    void rebuild();
    void relabel();
    ProfileFilterDropdown<QString>::Inputs languageInputs() const;
    ProfileFilterDropdown<QString>::Inputs layoutInputs() const;

    QPointer<StatsToolbarModel> model_;
    const KeyboardLayoutProvider* layouts_;
    QHBoxLayout* row_;
    Shape shape_;
    DropdownButton* tab_ = nullptr;
    std::unique_ptr<ProfileFilterDropdown<QString>> language_;
    std::unique_ptr<ProfileFilterDropdown<QString>> layout_;
    DropdownButton* period_ = nullptr;
    DropdownButton* year_ = nullptr;
};

// The Export button: the export symbol and "Export", a faint fill while the
// pointer is over it. Runs its action when it has one.
class StatsExportButton final : public HoverFillButton {
    Q_OBJECT
public:
    explicit StatsExportButton(std::function<void()> action, QWidget* parent = nullptr);

    void relabel();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kIconSize = 12;
    static constexpr int kSpacing = 5;
    static constexpr int kPaddingX = 8;
    static constexpr int kPaddingY = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The statistics actions of the toolbar's right row: Export (Learn and
// Practice tabs, with a model) with 14 px after it, then the Return hint,
// which closes the statistics screen. GUI thread.
class StatsToolbarActions final : public QWidget {
    Q_OBJECT
public:
    StatsToolbarActions(StatsToolbarModel& model, std::function<void()> onExportStats, QWidget* parent = nullptr);

    StatsExportButton* exportButton() const { return export_; }
    KeyboardHintButton* returnHint() const { return returnHint_; }

    static constexpr int kExportGap = 14;

private:
    void refresh();

    QPointer<StatsToolbarModel> model_;
    std::function<void()> onExportStats_;
    QHBoxLayout* row_;
    StatsExportButton* export_ = nullptr;
    KeyboardHintButton* returnHint_ = nullptr;
};

}  // namespace tavlo
