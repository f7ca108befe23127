/*
 * Reads keyboard layouts from the resource folder, plain or sealed, and joins one with a physical
 * shape's rows to make the definition the views draw. The constructor reads a single layout
 * synchronously; loadAvailableLayouts later replaces the list with the result of a background job.
 * layoutDefinition tries the cache, then the list, then a plain fallback, so an id asked for
 * before the full load can give a fallback first and the real keyboard later. The language
 * defaults and the XKB shape detection are static lookups that use none of the provider's state.
 */
#include "keyboard/KeyboardLayoutProvider.h"

#include "keyboard/KeycapLegends.h"
#include "keyboard/LayoutDisplayNames.h"
#include "model/BundleCrypto.h"
#include "platform/Background.h"
#include "platform/Files.h"
#include "platform/InputSource.h"
#include "platform/Observable.h"
#include "platform/ResourceLocator.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <vector>

namespace tavlo {
namespace {

const QString kLayoutsFolder = QStringLiteral("Layouts");
const QString kSealedSuffix = QStringLiteral(".tvl");
const QString kPlainSuffix = QStringLiteral(".json");

// Builds the same string that makeDefinition uses as the definition's id, so "qwerty_en" with the
// ANSI shape gives "qwerty_en_ansi". The shape has to be part of the key because one layout can be
// resolved for both shapes.
QString cacheKey(const QString& layoutId, PhysicalLayout physical)
{
    return layoutId + QLatin1Char('_') + PhysicalLayouts::rawValue(physical);
}

// Shipped files open with the built key, the app's own with the process key.
std::optional<QByteArray> openSealed(const QString& path, const QByteArray& sealed)
{
    QString error;
    return BundleCrypto::openResource(path, sealed, &error);
}

std::optional<QByteArray> readBytes(const QString& path)
{
    // This cap bears on the bytes as stored, so for a sealed file it limits the sealed form;
    // readLayoutFile checks the opened content separately.
    auto read = Files::readCapped(path, ResourceLocator::kMaxResourceBytes);
    if (!read)
        return std::nullopt;
    return std::move(read).bytes;
}

// One file of the full load; none when it cannot be read or opened, when its
// plain content passes the cap, or when it does not decode.
std::optional<LogicalKeyboardLayout> readLayoutFile(const QString& path)
{
    std::optional<QByteArray> bytes = readBytes(path);
    if (bytes && path.endsWith(kSealedSuffix))
        bytes = openSealed(path, *bytes);
    // Checked after opening, so the limit applies to the plain content in both forms. A size of
    // exactly kMaxLayoutBytes still passes.
    if (!bytes || bytes->size() > KeyboardLayoutProvider::kMaxLayoutBytes)
        return std::nullopt;
    return LogicalKeyboardLayout::tryDecode(*bytes);
}

// Orders by Unicode code point; QString's own order compares UTF-16 code
// units, which puts U+E000…U+FFFF after the characters above U+FFFF.
void sortByName(LogicalKeyboardLayouts& layouts)
{
    // Each name is converted once here instead of in every comparison; the index leads back to the
    // layout it came from.
    QList<std::pair<QList<uint>, qsizetype>> keyed;
    keyed.reserve(layouts.size());
    for (qsizetype i = 0; i < layouts.size(); ++i)
        keyed.append({layouts[i].name.toUcs4(), i});
    // Compares the names only and leaves the index out; the stable sort is what keeps layouts of
    // equal name in their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    LogicalKeyboardLayouts sorted;
    sorted.reserve(layouts.size());
    // Each index occurs exactly once in `keyed`, so no layout is moved from twice.
    for (const auto& entry : keyed)
        sorted.append(std::move(layouts[entry.second]));
    layouts = std::move(sorted);
}

}  // namespace

KeyboardLayoutProvider::KeyboardLayoutProvider(const QString& initialLayoutId, QObject* parent) : QObject(parent)
{
    // The provider's state, the name registry and every reader of them
    // belong to the GUI thread.
    if (!isGuiThread())
        qFatal("KeyboardLayoutProvider created off the GUI thread");
    if (auto layout = loadLayout(initialLayoutId))
        setAvailableLayouts({*layout});
    registerDisplayNames();
}

void KeyboardLayoutProvider::loadAvailableLayouts()
{
    // Resolved before the job starts and captured by value, so the background part works on its
    // own copy of the path and does not touch the provider.
    const QString folder = ResourceLocator::shared().folder(kLayoutsFolder);
    // A newer load replaces one still under way: it read the folder later.
    jobs_.start(
        QStringLiteral("available layouts"), {.priority = TaskPriority::utility},
        [folder] { return loadAllLayouts(folder); },
        [this](LogicalKeyboardLayouts layouts) {
            // The list has to be set first, because registerDisplayNames walks availableLayouts_.
            // The cache is left alone, so a keyboard resolved from the initial layout goes on
            // being served for its key.
            setAvailableLayouts(std::move(layouts));
            registerDisplayNames();
        });
}

LogicalKeyboardLayouts KeyboardLayoutProvider::layoutsForLanguage(const QString& languageCode,
                                                                  PhysicalLayout physical) const
{
    const QString shape = PhysicalLayouts::rawValue(physical);
    LogicalKeyboardLayouts result;
    for (const LogicalKeyboardLayout& layout : availableLayouts_) {
        if (layout.language == languageCode && layout.compatiblePhysical.contains(shape))
            result.append(layout);
    }
    return result;
}

std::optional<LogicalKeyboardLayout> KeyboardLayoutProvider::logicalLayout(const QString& layoutId) const
{
    // Two entries can share an id when both forms of a layout were loaded; the one earlier in the
    // list answers.
    for (const LogicalKeyboardLayout& layout : availableLayouts_) {
        if (layout.id == layoutId)
            return layout;
    }
    return std::nullopt;
}

KeyboardLayoutDefinition KeyboardLayoutProvider::layoutDefinition(const QString& layoutId, PhysicalLayout physical)
{
    const QString key = cacheKey(layoutId, physical);
    // Looked up before the list, so a keyboard resolved once is returned even when a newer list no
    // longer holds its layout.
    if (const auto it = cache_.constFind(key); it != cache_.constEnd())
        return it.value();
    const std::optional<LogicalKeyboardLayout> layout = logicalLayout(layoutId);
    if (!layout)
        return fallbackDefinition(physical);
    KeyboardLayoutDefinition definition = makeDefinition(physical, *layout);
    // Stored before the signal so that a slot reading cache() finds the entry. The local copy is
    // what gets returned, so a slot that resolves another layout and makes the hash grow cannot
    // disturb the result.
    cache_.insert(key, definition);
    emit cacheChanged();
    return definition;
}

std::optional<LogicalKeyboardLayout> KeyboardLayoutProvider::loadLayout(const QString& layoutId)
{
    // The id becomes part of a file name below, so separators and ".." are refused before a path
    // is built from it.
    if (layoutId.isEmpty() || layoutId.contains(QLatin1Char('/')) || layoutId.contains(QLatin1Char('\\'))
        || layoutId.contains(QLatin1String("..")))
        return std::nullopt;
    const QString folder = ResourceLocator::shared().folder(kLayoutsFolder);
    const auto sealedPath = Files::childPath(folder, layoutId + kSealedSuffix);
    const auto plainPath = Files::childPath(folder, layoutId + kPlainSuffix);
    // Both paths must be valid before either is looked at, although only one of them is read.
    if (!sealedPath || !plainPath)
        return std::nullopt;

    std::optional<QByteArray> bytes;
    // A sealed file that exists is the only source, even when it fails.
    if (QFileInfo::exists(*sealedPath)) {
        bytes = readBytes(*sealedPath);
        if (bytes)
            bytes = openSealed(*sealedPath, *bytes);
    } else {
        bytes = readBytes(*plainPath);
    }
    if (!bytes)
        return std::nullopt;
    return LogicalKeyboardLayout::tryDecode(*bytes);
}

LogicalKeyboardLayouts KeyboardLayoutProvider::loadAllLayouts(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    // A missing folder gives no entries, which leads to an empty list and not to an error. Hidden
    // files are listed too, so a name starting with a dot counts when its suffix matches.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.endsWith(kSealedSuffix) || entry.endsWith(kPlainSuffix))
            paths.append(dir.filePath(entry));
    }

    // Each file decodes into its own slot, so the order needs no lock.
    std::vector<std::optional<LogicalKeyboardLayout>> decoded(static_cast<size_t>(paths.size()));
    // The work items are the positions 0 to n-1; one position names both the path to read and the
    // slot to fill. paths.at() matters here: it never detaches, while operator[] on this non-const
    // list could do so from several threads at once. The loop below relies on every slot being
    // finished when the parallel call returns.
    std::vector<qsizetype> indices(decoded.size());
    std::iota(indices.begin(), indices.end(), 0);
    forEachInParallel(indices, [&](qsizetype i) { decoded[static_cast<size_t>(i)] = readLayoutFile(paths.at(i)); });

    LogicalKeyboardLayouts layouts;
    // Slots of files that failed stay empty and are skipped. What remains is in folder-listing
    // order, which the stable sort keeps among equal names.
    for (const auto& layout : decoded) {
        if (layout)
            layouts.append(*layout);
    }
    sortByName(layouts);
    return layouts;
}

KeyboardLayoutDefinition KeyboardLayoutProvider::makeDefinition(PhysicalLayout physical,
                                                                const LogicalKeyboardLayout& layout)
{
    const PhysicalKeySet& keySet = physicalKeySet(physical);
    // A copy of the shape's labels, overlaid in two steps. QHash::insert replaces an existing
    // entry, so the order of the steps decides which label a key code ends up with.
    KeyLabels labels = keySet.labels;
    // The right Alt is AltGr only where it types something.
    const bool hasAltGr = std::any_of(layout.keys.cbegin(), layout.keys.cend(), [](const auto& mapping) {
        return (mapping.option && !mapping.option->isEmpty())
               || (mapping.optionShift && !mapping.optionShift->isEmpty());
    });
    const KeyLabels legends = KeycapLegends::labels(layout.id, hasAltGr);
    for (auto it = legends.cbegin(); it != legends.cend(); ++it)
        labels.insert(it.key(), it.value());
    for (const LogicalKeyboardLayout::KeyMapping& mapping : layout.keys) {
        // A mapping with normal "a" and no shifted label gets "A"; with normal "1" it gets "1"
        // again, since upper-casing leaves digits as they are.
        const QString shifted =
            mapping.shifted && !mapping.shifted->isEmpty() ? *mapping.shifted : mapping.normal.toUpper();
        labels.insert(mapping.keyCode, KeyLabel{mapping.normal, shifted, mapping.option.value_or(QString()),
                                                mapping.optionShift.value_or(QString())});
    }
    // The ISO rows already put 50 on the key left of 1 and 10 beside the left
    // Shift, the keys that type those characters; exchanging their labels
    // would print on each cap what the other key types.
    return KeyboardLayoutDefinition(layout.id + QLatin1Char('_') + PhysicalLayouts::rawValue(physical), layout.name,
                                    physical, keySet.rows, std::move(labels));
}

KeyboardLayoutDefinition KeyboardLayoutProvider::fallbackDefinition(PhysicalLayout physical)
{
    const PhysicalKeySet& keySet = physicalKeySet(physical);
    // The requested id is not carried over, so every unknown id gives an equal definition for the
    // same shape.
    return KeyboardLayoutDefinition(QStringLiteral("fallback_") + PhysicalLayouts::rawValue(physical),
                                    QStringLiteral("QWERTY"), physical, keySet.rows, keySet.labels);
}

QString KeyboardLayoutProvider::defaultLayoutId(const QString& languageCode)
{
    static const struct {
        const char* language;
        const char* layout;
    } kDefaults[] = {
        {"en", "qwerty_en"},        {"es", "qwerty_iso_es"}, {"pt", "brazilian_pro_pt"}, {"fr", "azerty_fr"},
        {"de", "qwertz_de"},        {"nl", "qwerty_nl"},     {"sv", "qwerty_sv"},        {"no", "qwerty_no"},
        {"da", "qwerty_da"},        {"fi", "qwerty_fi"},     {"it", "italiano_it"},      {"gr", "greek_gr"},
        {"tr", "turkish_q_tr"},     {"cs", "qwertz_cs"},     {"sk", "qwertz_sk"},        {"hu", "qwertz_hu"},
        {"ro", "romanian_prog_ro"}, {"bg", "bulgarian_bg"},  {"pl", "polish_prog_pl"},   {"ua", "jcuken_win_ua"},
        {"ru", "jcuken_mac_ru"},
    };
    // The comparison is exact, so "EN" or "en-US" matches no row and ends at the default below.
    // The codes are the table's own: "uk" is not among them, "ua" is.
    for (const auto& entry : kDefaults) {
        if (languageCode == QLatin1String(entry.language))
            return QString::fromLatin1(entry.layout);
    }
    return QStringLiteral("qwerty_en");
}

std::optional<PhysicalLayout> KeyboardLayoutProvider::detectPhysicalLayout()
{
    return detectPhysicalLayout(InputSource::system());
}

std::optional<PhysicalLayout> KeyboardLayoutProvider::detectPhysicalLayout(const InputSource& source)
{
    const std::optional<XkbKeyboard> keyboard = source.current();
    if (!keyboard)
        return std::nullopt;
    return physicalLayoutForXkb(keyboard->model, keyboard->layout);
}

std::optional<PhysicalLayout> KeyboardLayoutProvider::physicalLayoutForXkb(const QString& model, const QString& layout)
{
    // Has to come before the next test, which would take every pc105 as ISO. So pc105 with "us"
    // gives ANSI, while pc105 with "de" and pc102 with "us" give ISO. The layout must be exactly
    // "us"; a list such as "us,de" falls through to ISO.
    if (model == QLatin1String("pc105") && layout == QLatin1String("us"))
        return PhysicalLayout::ansi;
    if (model == QLatin1String("pc102") || model == QLatin1String("pc105") || model.endsWith(QLatin1String("_iso")))
        return PhysicalLayout::iso;
    if (model == QLatin1String("pc101") || model == QLatin1String("pc104") || model == QLatin1String("jp106")
        || model.endsWith(QLatin1String("_ansi")) || model.endsWith(QLatin1String("_jis")))
        return PhysicalLayout::ansi;
    return std::nullopt;
}

void KeyboardLayoutProvider::setAvailableLayouts(LogicalKeyboardLayouts layouts)
{
    setIfChanged(this, availableLayouts_, std::move(layouts), &KeyboardLayoutProvider::availableLayoutsChanged);
}

void KeyboardLayoutProvider::registerDisplayNames() const
{
    // Works on the current list only, so it has to run after each replacement of the list. Nothing
    // here takes back the name of a layout that has left it.
    for (const LogicalKeyboardLayout& layout : availableLayouts_)
        LayoutDisplayNames::registerName(layout.id, layout.name);
}

}  // namespace tavlo
