#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace tavlo::shot {

// What a view's maker receives: its own options (everything before the
// output path that is not --theme or --scale) and the chosen theme.
struct ShotRequest {
    QStringList options;
    bool lightTheme = false;
};

// A view to render: the widget, and its size when the widget's own size hint
// is not what should be shot.
struct ShotView {
    std::unique_ptr<QWidget> widget;
    QSize size;
    // Runs once the widget is on screen (to open a popup, say); visible
    // popups are drawn into the picture where they stand.
    std::function<void()> afterShow = {};
};

struct ShotMaker {
    QString name;
    QString usage;  // the view's options, for the help text
    // Builds the view; on bad options returns no widget and fills `error`.
    std::function<ShotView(const ShotRequest&, QString* error)> make;
};

// Adds a view; called from a static Registrar in the view's source file.
void registerView(ShotMaker maker);
const std::vector<ShotMaker>& views();

struct Registrar {
    explicit Registrar(ShotMaker maker) { registerView(std::move(maker)); }
};

// Option helpers for makers: the value after `flag`, or `fallback`.
QString optionValue(const QStringList& options, const QString& flag, const QString& fallback = {});
bool hasFlag(const QStringList& options, const QString& flag);

}  // namespace tavlo::shot
