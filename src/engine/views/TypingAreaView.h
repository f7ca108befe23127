#pragma once

#include "engine/views/CursorBlink.h"
#include "engine/views/TypingAreaLayout.h"
#include "model/TypingFont.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QMenu;
class QPainter;
class QVariantAnimation;

namespace tavlo {

class AppViewModel;
class Scheduler;
class SpringAnimation;
class ThemeManager;
class TypingSessionViewModel;
struct CharacterRange;

// What the area is built with; each missing one is the app's own.
struct TypingAreaServices {
    Scheduler* scheduler = nullptr;      // Scheduler::gui(): the blink
    WindowUsableProbe* probe = nullptr;  // a QtWindowUsableProbe on the area
    ThemeManager* themes = nullptr;      // ThemeManager::shared()
};

// The panel the user types in: the session's text wrapped into lines of a
// fixed character grid, a window of six rows around the cursor's line, each
// character in the colour of its state, and the blinking cursor. It writes
// the start of every wrapped line back to the session (after the paint that
// laid them out, never during it). Right-click offers the fonts, Word
// Emphasis and, for a custom text, its editor. One accessibility element.
//
// Reads the session's characters by reference and never copies them; a
// keystroke repaints only the cells it changed and the cursor. Takes no
// keyboard focus. GUI thread; the session and the settings model are held
// weakly (nothing is drawn once either is gone).
class TypingAreaView final : public QWidget {
    Q_OBJECT
public:
    TypingAreaView(TypingSessionViewModel* session, AppViewModel* settings, TypingAreaServices services = {},
                   QWidget* parent = nullptr);
    ~TypingAreaView() override;

    // True while a screen over the typing area is up: the cursor stays
    // solid.
    void setBlinkSuppressed(bool suppressed);
    bool blinkSuppressed() const;
    // Runs for "Edit Custom Text…" with the custom text's word-set id.
    void setEditCustomTextHandler(std::function<void(const QString& wordSetId)> handler);

    // What the settings and the area's size make of the text, derived anew
    // on every paint.
    struct Metrics {
        int fontSize = typingarea::kSmallestFontSize;
        TypingFont font = TypingFont::systemMono;
        QFont regular;
        std::optional<QFont> bold;
        double charWidth = 0;
        int lineHeight = 0;
        double columnWidth = 0;
        int rows = 0;
        double top = 0;
    };
    Metrics metrics() const;

    // The wrapped lines of the whole text (cached; a new key wraps again and
    // queues the publication of the line starts).
    struct LineCache {
        struct Key {
            qint64 count = -1;
            double charWidth = 0;
            double columnWidth = 0;
            std::array<QString, 5> samples;
            quint64 generation = 0;
            friend bool operator==(const Key&, const Key&) = default;
        };
        Key key;
        QList<qint64> lengths;
        QList<qint64> starts;
    };
    const LineCache& layoutLines(double columnWidth, double charWidth);
    // The six rows for the current text and cursor.
    QList<LineSlice> visibleRows();

    bool cursorVisible() const { return blink_.cursorVisible(); }
    CursorBlink& cursorBlink() { return blink_; }
    // Where the cursor mark is drawn now (mid-glide while one runs); none
    // when no cell holds the cursor or the area was never laid out.
    std::optional<QRectF> cursorMarkRect() const;
    bool isGliding() const;
    // The rows are on their way after the keyboard was shown or hidden.
    bool isMovingRows() const;

    // The context menu's items, added to `menu`.
    void populateContextMenu(QMenu& menu);

    // The accessibility element's label (the whole text) and value.
    QString accessibleText() const;
    QString accessibleValue() const;
    // What the area shows in place of the text while no session may start
    // (a restore waits for the relaunch); empty otherwise.
    static QString notice();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintNotice(QPainter& painter, const QString& text) const;
    // Where the last paint put things, for the partial repaints between
    // paints.
    struct Placement {
        bool valid = false;
        double left = 0;  // the rows' leading edge
        double top = 0;
        int lineHeight = 0;
        double charWidth = 0;
        QList<LineSlice> rows;
        std::array<double, typingarea::kWindowRows> opacity{};
    };

    // The faces and the cell width of one font, size and emphasis: asking
    // the font database whether a face is installed costs more than a whole
    // keystroke's paint, so the answer is kept until one of the three or the
    // database changes.
    struct Faces {
        TypingFont font = TypingFont::systemMono;
        int size = 0;
        bool emphasis = false;
        QFont regular;
        std::optional<QFont> bold;
        double charWidth = 0;
    };
    const Faces& faces(TypingFont font, int size, bool emphasis) const;

    void onCharactersChanged(const CharacterRange& range);
    void onCurrentIndexChanged();
    void onShowKeyboardChanged();
    void schedulePublish();
    void publishLineStarts();
    // The cell of `index` in area coordinates, when a painted row holds it.
    std::optional<QRectF> cellRectOf(qint64 index) const;
    std::optional<QRectF> markRectOf(qint64 index) const;
    qint64 firstLineOf(qint64 index) const;
    void updateCell(qint64 index);
    void updateMark();

    QPointer<TypingSessionViewModel> session_;
    QPointer<AppViewModel> settings_;
    ThemeManager* themes_;
    WindowUsableProbe* probe_;
    CursorBlink blink_;
    std::function<void(const QString&)> editCustomText_;

    mutable std::optional<Faces> faces_;
    LineCache cache_;
    bool hasCache_ = false;
    bool publishQueued_ = false;
    Placement placed_;
    qint64 lastIndex_ = 0;
    // The mark's glide from its old cell to the new one.
    QVariantAnimation* glide_;
    std::optional<QRectF> shownMark_;
    // The rows' move when the keyboard shows or hides: 0 → 1 from the
    // placement below to the new one.
    SpringAnimation* layoutSpring_;
    double springFromTop_ = 0;
    std::array<double, typingarea::kWindowRows> springFromOpacity_{};
};

}  // namespace tavlo
