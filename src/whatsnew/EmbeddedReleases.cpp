/*
 * Builds the list of built-in releases from string literals. The release functions return one
 * section's entries each; noteEntry() and noteText() turn their char pointers into strings keyed
 * by language code, and noteRelease() joins two such lists into a Release. embeddedReleases() at
 * the end puts the releases in order. No result is kept between calls. The characters are copied
 * while an entry is built, so a text made at run time has to live until then.
 */
#include "whatsnew/DefaultWhatsNewService.h"

// The release notes built into the application, in English and in the
// interface languages each entry was announced in.
namespace tavlo {

namespace {

using NoteMediaKind = ReleaseMedia::Kind;

// One text in up to five languages, filled by position as English, Spanish, German, Russian,
// Ukrainian. Trailing languages may be left out and stay null, so {"a", "b"} has English and
// Spanish only; a gap in the middle needs an explicit nullptr. The members are plain pointers that
// own nothing. A new language belongs after the last member and in the rows of noteText(), since a
// member put in between would shift the positions in the lists below.
struct NoteTexts {
    const char* en = nullptr;
    const char* es = nullptr;
    const char* de = nullptr;
    const char* ru = nullptr;
    const char* uk = nullptr;
};

// Copies the texts into a map from language code to string. The result no longer depends on the
// pointers, so buffers behind them may be freed once this returns.
LocalizedString noteText(const NoteTexts& texts)
{
    LocalizedString text;
    const std::pair<const char*, const char*> rows[] = {
        {"en", texts.en}, {"es", texts.es}, {"de", texts.de}, {"ru", texts.ru}, {"uk", texts.uk}};
    for (const auto& [code, value] : rows) {
        // A null language gets no key at all rather than an empty text: {"a", nullptr, "c"} ends
        // up with the keys en and de. The values are read as UTF-8, which the Cyrillic letters,
        // dashes and flags need; the codes are plain ASCII.
        if (value)
            text.translations.insert(QString::fromLatin1(code), QString::fromUtf8(value));
    }
    return text;
}

// Builds one entry from a title and a description, which are translated independently: one may
// have a language the other lacks. Media comes before the language limit, so an entry with a limit
// and no media passes std::nullopt in third place. Without a limit onlyForLanguages has no value,
// which is not the same as a list with no languages in it.
ReleaseItem noteEntry(const NoteTexts& title, const NoteTexts& description,
                      std::optional<ReleaseMedia> media = std::nullopt, std::optional<QStringList> limit = std::nullopt)
{
    ReleaseItem item;
    item.titleValue = noteText(title);
    item.descriptionValue = noteText(description);
    item.media = std::move(media);
    item.onlyForLanguages = std::move(limit);
    return item;
}

// Fills a Release by position, so the values have to follow the member order of that type. Both
// sections are added whether or not their lists have entries, New before Improvements. The two
// lists come in by value and are moved into their sections. Version, build and date are stored as
// text, with no check of their form.
Release noteRelease(const char* version, const char* build, const char* date, QList<ReleaseItem> added,
                    QList<ReleaseItem> improved)
{
    // Used twice: as the version itself and inside the English line, where 1.1.5 gives "About
    // 1.1.5 update".
    const QString v = QString::fromLatin1(version);
    return Release{v,
                   QString::fromLatin1(build),
                   QString::fromLatin1(date),
                   QStringLiteral("About %1 update").arg(v),
                   std::nullopt,
                   {ReleaseSection{QStringLiteral("New"), std::move(added)},
                    ReleaseSection{QStringLiteral("Improvements"), std::move(improved)}}};
}

// Makes the media reference of an entry from a version, a name and a kind. The version is typed
// again at each use and is not compared with the one given to noteRelease(), so an entry moved or
// copied to another release needs both looked at.
ReleaseMedia noteMedia(const char* version, const char* name, NoteMediaKind kind)
{
    return ReleaseMedia::forRelease(QString::fromLatin1(version), QString::fromLatin1(name), kind);
}

// The announcements of 1.1.3 and 1.1.4 share one English sentence.
QByteArray announcementInEnglish(const char* language)
{
    // Returns bytes, not a pointer, so the caller holds the buffer: NoteTexts stores only
    // constData(), which dangles once the QByteArray is gone. A call written straight into a
    // NoteTexts variable would lose the buffer at the end of that statement. The text goes back to
    // UTF-8 because noteText() reads it so, and the dash and the triangle do not exist in Latin-1.
    return QStringLiteral("The app is fully localized into %1 — every screen, hint and stat. "
                          "Switch the language in Settings ▸ General.")
        .arg(QString::fromLatin1(language))
        .toUtf8();
}

// A title shared by the last improvement of 1.1.5 and of 1.1.4; a change here shows in both. Only
// the pointers are shared, as noteText() makes separate strings for each entry.
const NoteTexts kInterfaceRefinements{"Interface refinements", "Mejoras en la interfaz",
                                      "Feinschliff an der Oberfläche", "Доработки интерфейса",
                                      "Вдосконалення інтерфейсу"};

// Returns the New entries of 1.1.5, three in all, each in five languages with an image. Within a
// description the compiler joins neighbouring literals and only a comma starts the next language.
// A lost comma would still compile: two languages would merge into one text, the later ones would
// move up a place and Ukrainian would be null.
QList<ReleaseItem> release115New()
{
    // The compiler puts nothing between joined literals, so a line that ends between words carries
    // its own closing space. The list keeps the order written here, with the demo books first.
    return {
        noteEntry({"Demo books for four languages", "Libros de demostración en cuatro idiomas",
                   "Demo-Bücher für vier Sprachen", "Демо-книги для четырёх языков", "Демо-книги для чотирьох мов"},
                  {"The Custom Texts section now includes demo books — extra lessons to type through: a verb workbook, "
                   "a travel phrasebook, a Python syntax workbook and classic reading, five each in English, German, "
                   "Russian and Ukrainian. Open one like any custom text — Tavlo remembers where you stopped.",
                   "La sección Textos personalizados ahora incluye libros de demostración — lecciones extra para "
                   "teclear: un cuaderno de verbos, una guía de frases para viajar, un cuaderno de sintaxis de Python "
                   "y lecturas clásicas, cinco de cada en inglés, alemán, ruso y ucraniano. Abre uno como cualquier "
                   "texto personalizado — Tavlo recuerda dónde te quedaste.",
                   "Der Bereich „Eigene Texte“ enthält jetzt Demo-Bücher — zusätzliche Lektionen zum Abtippen: ein "
                   "Verben-Arbeitsheft, ein Reise-Sprachführer, ein Python-Syntax-Arbeitsheft und klassische Lektüre, "
                   "je fünf auf Englisch, Deutsch, Russisch und Ukrainisch. Öffne eines wie jeden eigenen Text — Tavlo "
                   "merkt sich, wo du aufgehört hast.",
                   "В разделе «Свои тексты» появились демо-книги — дополнительные уроки для набора: тетрадь глаголов, "
                   "разговорник путешественника, тетрадь по синтаксису Python и классическое чтение, по пять на "
                   "английском, немецком, русском и украинском. Открывайте их как любой свой текст — Tavlo запомнит, "
                   "где вы остановились.",
                   "У розділі «Власні тексти» з’явилися демо-книги — додаткові уроки для набору: зошит дієслів, "
                   "розмовник мандрівника, зошит із синтаксису Python і класичне читання, по п’ять англійською, "
                   "німецькою, російською та українською. Відкривайте їх як будь-який власний текст — Tavlo "
                   "запам’ятає, де ви зупинилися."},
                  noteMedia("1.1.5", "demo-books", NoteMediaKind::image)),
        noteEntry({"Shuffle a text by paragraphs", "Mezcla un texto por párrafos", "Text absatzweise mischen",
                   "Перемешивание текста по абзацам", "Перемішування тексту за абзацами"},
                  {"Custom texts have a new start option — Random paragraph: every session begins at a random spot, "
                   "so a long text never runs the same way twice.",
                   "Los textos personalizados tienen una nueva opción de inicio — Párrafo aleatorio: cada sesión "
                   "empieza en un punto al azar, así un texto largo nunca se repite igual.",
                   "Eigene Texte haben eine neue Startoption — Zufälliger Absatz: Jede Sitzung beginnt an einer "
                   "zufälligen Stelle, sodass ein langer Text nie zweimal gleich verläuft.",
                   "У своих текстов появился новый вариант начала — «Случайный абзац»: каждая сессия начинается с "
                   "произвольного места, и длинный текст никогда не проходит дважды одинаково.",
                   "Власні тексти мають новий варіант початку — «Випадковий абзац»: кожна сесія починається з "
                   "довільного місця, тож довгий текст ніколи не йде двічі однаково."},
                  noteMedia("1.1.5", "shuffle-paragraphs", NoteMediaKind::image)),
        noteEntry({"Find texts faster", "Encuentra textos más rápido", "Texte schneller finden",
                   "Быстрый поиск текстов", "Швидший пошук текстів"},
                  {"Search your whole text library right from the sidebar — demo books and your own texts alike.",
                   "Busca en toda tu biblioteca de textos directamente desde la barra lateral — tanto en los libros de "
                   "demostración como en tus propios textos.",
                   "Durchsuche deine ganze Textbibliothek direkt in der Seitenleiste — Demo-Bücher und eigene Texte "
                   "gleichermaßen.",
                   "Ищите по всей библиотеке текстов прямо из боковой панели — и в демо-книгах, и в своих текстах.",
                   "Шукайте по всій бібліотеці текстів просто з бічної панелі — і в демо-книгах, і у власних "
                   "текстах."},
                  noteMedia("1.1.5", "library-search", NoteMediaKind::image)),
    };
}

// Returns the Improvements of 1.1.5. The first entry has an image; the second leaves out the media
// argument and so has none. The limit is left out in both.
QList<ReleaseItem> release115Improved()
{
    // Key names are part of each translation: the German text has Strg+T where the other four have
    // Ctrl+T, so a changed shortcut has to be edited in five places.
    return {
        noteEntry({"Tidier right-click menu", "Un menú contextual más ordenado", "Aufgeräumteres Kontextmenü",
                   "Более аккуратное контекстное меню", "Охайніше контекстне меню"},
                  {"The typing area's context menu is grouped into clear sections, and editing a custom text is one "
                   "click — or Ctrl+T — away.",
                   "El menú contextual del área de escritura está agrupado en secciones claras, y editar un texto "
                   "personalizado está a un clic — o Ctrl+T — de distancia.",
                   "Das Kontextmenü des Schreibbereichs ist in klare Abschnitte gegliedert, und einen eigenen Text zu "
                   "bearbeiten ist nur einen Klick — oder Strg+T — entfernt.",
                   "Контекстное меню области набора разбито на понятные разделы, а до редактирования своего текста — "
                   "один клик или Ctrl+T.",
                   "Контекстне меню області набору поділено на зрозумілі розділи, а до редагування власного тексту — "
                   "один клік або Ctrl+T."},
                  noteMedia("1.1.5", "context-menu", NoteMediaKind::image)),
        noteEntry(kInterfaceRefinements,
                  {"Paragraph and quote markers now highlight just their punctuation, screen readers read screens in a "
                   "better order — and other small touches.",
                   "Los marcadores de párrafo y de cita ahora resaltan solo su puntuación, los lectores de pantalla "
                   "leen las pantallas en un orden mejor — y otros pequeños detalles.",
                   "Absatz- und Zitatmarken heben jetzt nur ihre Satzzeichen hervor, Bildschirmleser lesen "
                   "Bildschirme in einer besseren Reihenfolge — und weitere kleine Verbesserungen.",
                   "Маркеры абзацев и цитат теперь выделяют только свои знаки препинания, программы чтения с экрана "
                   "читают экраны в более удобном порядке — и другие мелкие улучшения.",
                   "Маркери абзаців і цитат тепер виділяють лише свої розділові знаки, програми читання з екрана "
                   "читають екрани в зручнішому порядку — та інші дрібні покращення."}),
    };
}

// Returns the New entries of 1.1.4: an announcement tied to one language and an entry without a
// limit. The announcement has English and Spanish texts only, so its maps hold the keys en and es.
// The export entry has all five languages and a video.
QList<ReleaseItem> release114New()
{
    // A named local, because the entry below takes its constData(). It lives until the function
    // returns, and by then noteText() has copied the bytes into a QString.
    const QByteArray spanish = announcementInEnglish("Spanish");
    // The announcement passes std::nullopt as media to reach the limit, the list {"es"}, which
    // uses the same code as the Spanish translation. English is given as well, so the entry has a
    // text under en although the limit names Spanish alone.
    return {
        noteEntry({"Tavlo now speaks Spanish 🇪🇸", "Tavlo ahora habla español 🇪🇸"},
                  {spanish.constData(),
                   "La aplicación está totalmente traducida al español — cada pantalla, pista y estadística. Cambia el "
                   "idioma en Ajustes ▸ General."},
                  std::nullopt, QStringList{QStringLiteral("es")}),
        noteEntry(
            {"Export your stats", "Exporta tus estadísticas", "Statistiken exportieren", "Экспорт статистики",
             "Експорт статистики"},
            {"There's a new Export button in Stats: save a detailed report of your Practice and Learn sessions as "
             "JSON or CSV — every session with a full per-key breakdown (accuracy, errors, average time per key). "
             "Analyze it in a spreadsheet, have an AI review your typing technique, or keep it as a training log.",
             "Hay un nuevo botón Exportar en Estadísticas: guarda un informe detallado de tus sesiones de Práctica "
             "y Aprendizaje en JSON o CSV — cada sesión con un desglose completo por tecla (precisión, errores, "
             "tiempo medio por tecla). Analízalo en una hoja de cálculo, pide a una IA que revise tu técnica de "
             "escritura o guárdalo como diario de entrenamiento.",
             "In der Statistik gibt es eine neue Schaltfläche „Exportieren“: Speichere einen ausführlichen Bericht "
             "deiner Übungs- und Lernsitzungen als JSON oder CSV — jede Sitzung mit einer vollständigen "
             "Aufschlüsselung pro Taste (Genauigkeit, Fehler, durchschnittliche Zeit pro Taste). Werte ihn in "
             "einer Tabellenkalkulation aus, lass eine KI deine Tipptechnik beurteilen oder führe ihn als "
             "Trainingstagebuch.",
             "В статистике появилась кнопка «Экспорт»: сохраните подробный отчёт о сессиях практики и обучения в "
             "JSON или CSV — каждая сессия с полной разбивкой по клавишам (точность, ошибки, среднее время на "
             "клавишу). Анализируйте его в таблице, попросите ИИ оценить вашу технику набора или ведите его как "
             "дневник тренировок.",
             "У статистиці з’явилася кнопка «Експорт»: збережіть докладний звіт про сесії практики й навчання у "
             "форматі JSON або CSV — кожна сесія з повною розбивкою за клавішами (точність, помилки, середній час "
             "на клавішу). Аналізуйте його в таблиці, попросіть ШІ оцінити вашу техніку набору або ведіть його "
             "як щоденник тренувань."},
            noteMedia("1.1.4", "stats-export", NoteMediaKind::video)),
    };
}

// Returns the Improvements of 1.1.4, three entries without media or limit. The last one takes the
// shared title, so only its description is written here; it differs from the one that 1.1.5 has
// under the same title.
QList<ReleaseItem> release114Improved()
{
    // The quoted key names are labels from Spanish and US layouts, so they read the same in the
    // five languages; only the quotation marks around them change. A translator should leave the
    // words between the marks alone.
    return {
        noteEntry({"Keycaps match your keyboard", "Teclas que coinciden con tu teclado",
                   "Tastenbeschriftungen wie auf deiner Tastatur", "Клавиши как на вашей клавиатуре",
                   "Клавіші як на вашій клавіатурі"},
                  {"The on-screen keyboard now labels modifier keys the way your physical keyboard does — “mayús” and "
                   "“comando” on a Spanish layout, “shift” and “command” on a US one.",
                   "El teclado en pantalla ahora rotula las teclas modificadoras como tu teclado físico — «mayús» y "
                   "«comando» en una distribución española, «shift» y «command» en una estadounidense.",
                   "Die Bildschirmtastatur beschriftet Sondertasten jetzt so wie deine echte Tastatur — „mayús“ und "
                   "„comando“ bei einer spanischen Belegung, „shift“ und „command“ bei einer US-Belegung.",
                   "Экранная клавиатура теперь подписывает клавиши-модификаторы так же, как ваша физическая "
                   "клавиатура, — «mayús» и «comando» в испанской раскладке, «shift» и «command» в американской.",
                   "Екранна клавіатура тепер підписує клавіші-модифікатори так само, як ваша фізична клавіатура, — "
                   "«mayús» і «comando» в іспанській розкладці, «shift» і «command» в американській."}),
        noteEntry({"Faster cloud connection", "Conexión a la nube más rápida", "Schnellere Cloud-Verbindung",
                   "Более быстрое подключение к облаку", "Швидше підключення до хмари"},
                  {"Cloud sync now comes online faster on a fresh install — and recovers automatically if the first "
                   "connection stalls.",
                   "La sincronización en la nube ahora se activa más rápido en una instalación nueva — y se recupera "
                   "automáticamente si la primera conexión se atasca.",
                   "Die Cloud-Synchronisierung ist nach einer Neuinstallation jetzt schneller bereit — und erholt sich "
                   "von selbst, wenn die erste Verbindung hängen bleibt.",
                   "Синхронизация с облаком теперь быстрее включается после новой установки — и восстанавливается "
                   "автоматически, если первое подключение зависло.",
                   "Синхронізація з хмарою тепер швидше вмикається після нового встановлення — і відновлюється "
                   "автоматично, якщо перше підключення зависло."}),
        noteEntry(kInterfaceRefinements,
                  {"Tidier stat tiles, more breathing room in the language menu, a lighter app — and other small "
                   "touches.",
                   "Fichas de estadísticas más ordenadas, más espacio en el menú de idiomas, una aplicación más "
                   "ligera — y otros pequeños detalles.",
                   "Aufgeräumtere Statistikkacheln, mehr Luft im Sprachmenü, eine schlankere App — und weitere kleine "
                   "Verbesserungen.",
                   "Более аккуратные плитки статистики, больше простора в меню языков, более лёгкое приложение — и "
                   "другие мелкие улучшения.",
                   "Охайніші плитки статистики, більше простору в меню мов, легший застосунок — та інші дрібні "
                   "покращення."}),
    };
}

// Returns the New entries of 1.1.3, three language announcements. Each has English and its own
// language, and each is limited to that language. The texts start as a NoteTexts with English
// alone, then one member is set by name, which avoids a nullptr for the positions before Russian,
// Ukrainian or German.
QList<ReleaseItem> release113New()
{
    // The three arrays own the English sentences that ruText, ukText and deText point into, so
    // they stay in scope until the return expression is finished. Moving one into an inner block
    // would leave its pointer dangling.
    const QByteArray russian = announcementInEnglish("Russian");
    const QByteArray ukrainian = announcementInEnglish("Ukrainian");
    const QByteArray german = announcementInEnglish("German");
    // The braces fill `en`, the first member; es, de, ru and uk start null. The variable and the
    // member set next share the name ru, the first being the entry's title and the second its
    // Russian text.
    NoteTexts ru{"Tavlo now speaks Russian 🇷🇺"};
    ru.ru = "Tavlo теперь говорит по-русски 🇷🇺";
    NoteTexts ruText{russian.constData()};
    ruText.ru = "Приложение полностью переведено на русский — каждый экран, подсказка и статистика. Сменить язык "
                "можно в Настройках ▸ Основные.";
    NoteTexts uk{"Tavlo now speaks Ukrainian 🇺🇦"};
    uk.uk = "Tavlo тепер розмовляє українською 🇺🇦";
    NoteTexts ukText{ukrainian.constData()};
    ukText.uk = "Застосунок повністю перекладено українською — кожен екран, підказку й статистику. Змінити мову "
                "можна в Налаштуваннях ▸ Загальні.";
    NoteTexts de{"Tavlo now speaks German 🇩🇪"};
    de.de = "Tavlo spricht jetzt Deutsch 🇩🇪";
    NoteTexts deText{german.constData()};
    deText.de = "Die App ist vollständig auf Deutsch übersetzt — jeder Bildschirm, jeder Hinweis und jede Statistik. "
                "Stelle die Sprache unter Einstellungen ▸ Allgemein um.";
    // Three things must agree in each entry: the member that was set, the language named in the
    // English sentence and the code in the limit. A wrong code compiles and would limit the
    // Ukrainian announcement, say, to another language.
    return {
        noteEntry(ru, ruText, std::nullopt, QStringList{QStringLiteral("ru")}),
        noteEntry(uk, ukText, std::nullopt, QStringList{QStringLiteral("uk")}),
        noteEntry(de, deText, std::nullopt, QStringList{QStringLiteral("de")}),
    };
}

// These two were translated into German only in their descriptions.
QList<ReleaseItem> release113Improved()
{
    // Setting ru and uk by name leaves es and de null, so both title maps here hold en, ru and uk,
    // while the descriptions below also have de. Code reading an entry can't assume that title and
    // description offer the same languages.
    NoteTexts picker{"A clearer content picker in Practice"};
    picker.ru = "Более понятный выбор контента в практике";
    picker.uk = "Зрозуміліший вибір контенту в практиці";
    NoteTexts sync{"Smoother cloud sync"};
    sync.ru = "Более плавная синхронизация с облаком";
    sync.uk = "Плавніша синхронізація з хмарою";
    // In both descriptions nullptr holds the Spanish place. Without it the German text would be
    // stored under es, Russian under de and Ukrainian under ru, with nothing under uk. The picker
    // entry has an image, the sync entry no media.
    return {
        noteEntry(
            picker,
            {"The word set picker has been redesigned into three tidy columns — easier to read, and it shows more "
             "of your custom texts at a glance.",
             nullptr,
             "Die Auswahl der Wortsets wurde in drei aufgeräumte Spalten umgestaltet — leichter zu lesen, und sie "
             "zeigt mehr deiner eigenen Texte auf einen Blick.",
             "Выбор набора слов переделан в три аккуратные колонки — его легче читать, и он сразу показывает "
             "больше ваших текстов.",
             "Вибір набору слів перероблено на три охайні колонки — його легше читати, і він одразу показує "
             "більше ваших текстів."},
            noteMedia("1.1.3", "content-picker", NoteMediaKind::image)),
        noteEntry(sync,
                  {"Improved how Tavlo connects to the cloud at launch, so your sessions and custom texts sync across "
                   "your computers even more dependably.",
                   nullptr,
                   "Tavlo verbindet sich beim Start zuverlässiger mit der Cloud, sodass deine Sitzungen und eigenen "
                   "Texte noch verlässlicher zwischen deinen Computern synchronisiert werden.",
                   "Улучшено подключение Tavlo к облаку при запуске, чтобы ваши сессии и свои тексты ещё надёжнее "
                   "синхронизировались между компьютерами.",
                   "Покращено підключення Tavlo до хмари під час запуску, щоб ваші сесії та власні тексти ще надійніше "
                   "синхронізувалися між комп’ютерами."}),
    };
}

// Returns the single New entry of 1.1.2, with a video, five languages and no limit. It is still a
// list, as noteRelease() takes one list per section.
QList<ReleaseItem> release112New()
{
    // The file extensions are repeated in each translation; German writes the first three with a
    // hyphen, such as ".txt-". A change to the formats named has to be made in all five texts.
    return {
        noteEntry(
            {"Practice with your own texts", "Practica con tus propios textos", "Mit eigenen Texten üben",
             "Практика на своих текстах", "Практика на власних текстах"},
            {"Bring in anything you'd like to type — paste a passage, or drop in a .txt, .md, .rtf, or .epub file "
             "— and Tavlo turns it into a clean typing session. Practice for as long as you like with the new "
             "unlimited duration, and next time you pick up exactly where you left off. Everything lives in your "
             "Library and syncs across your computers through the cloud.",
             "Trae lo que quieras teclear — pega un fragmento o suelta un archivo .txt, .md, .rtf o .epub — y "
             "Tavlo lo convierte en una sesión de escritura limpia. Practica todo lo que quieras con la nueva "
             "duración ilimitada y, la próxima vez, sigue justo donde lo dejaste. Todo se guarda en tu Biblioteca "
             "y se sincroniza entre tus ordenadores a través de la nube.",
             "Bring alles mit, was du tippen möchtest — füge eine Passage ein oder ziehe eine .txt-, .md-, .rtf- "
             "oder .epub-Datei hinein — und Tavlo macht daraus eine saubere Tippsitzung. Übe, so lange du willst, "
             "mit der neuen unbegrenzten Dauer, und mach beim nächsten Mal genau dort weiter, wo du aufgehört "
             "hast. Alles liegt in deiner Bibliothek und wird über die Cloud zwischen deinen Computern "
             "synchronisiert.",
             "Добавьте всё, что хотите набирать, — вставьте отрывок или перетащите файл .txt, .md, .rtf или "
             ".epub, — и Tavlo превратит его в чистую сессию набора. Занимайтесь сколько угодно с новой "
             "неограниченной длительностью, а в следующий раз продолжите ровно с того места, где остановились. "
             "Всё хранится в вашей Библиотеке и синхронизируется между компьютерами через облако.",
             "Додайте все, що хочете набирати, — вставте уривок або перетягніть файл .txt, .md, .rtf чи .epub, — "
             "і Tavlo перетворить його на чисту сесію набору. Займайтеся скільки завгодно з новою необмеженою "
             "тривалістю, а наступного разу продовжте саме з того місця, де зупинилися. Усе зберігається у вашій "
             "Бібліотеці й синхронізується між комп’ютерами через хмару."},
            noteMedia("1.1.2", "custom-texts", NoteMediaKind::video)),
    };
}

// Returns the Improvements of 1.1.2: three entries with title and description in five languages,
// no media and no limit.
QList<ReleaseItem> release112Improved()
{
    // Two brace groups are the shortest form of a noteEntry() call, the title first and the
    // description second. Both are NoteTexts, so swapping them would compile and put the long text
    // in the title.
    return {
        noteEntry(
            {"Smooth from the very first word", "Fluido desde la primera palabra", "Flüssig ab dem ersten Wort",
             "Плавно с первого слова", "Плавно з першого слова"},
            {"Fixed a hitch where the cursor could feel jumpy during the first few words of a fast session. Typing "
             "now stays steady from the moment you start.",
             "Corregido un tropiezo por el que el cursor podía parecer inestable durante las primeras palabras de "
             "una sesión rápida. Ahora la escritura se mantiene estable desde el primer momento.",
             "Ein Ruckeln behoben, bei dem der Cursor in den ersten Wörtern einer schnellen Sitzung springen "
             "konnte. Das Tippen bleibt jetzt vom ersten Moment an gleichmäßig.",
             "Исправлена заминка, из-за которой курсор мог дёргаться в первых словах быстрой сессии. Теперь "
             "набор идёт ровно с самого начала.",
             "Виправлено затримку, через яку курсор міг смикатися на перших словах швидкої сесії. Тепер набір іде "
             "рівно від самого початку."}),
        noteEntry({"A little more polish", "Un poco más de pulido", "Etwas mehr Feinschliff", "Ещё немного шлифовки",
                   "Ще трохи шліфування"},
                  {"Small refinements to the interface and animations throughout the app.",
                   "Pequeñas mejoras en la interfaz y las animaciones de toda la aplicación.",
                   "Kleine Verbesserungen an Oberfläche und Animationen in der ganzen App.",
                   "Небольшие улучшения интерфейса и анимаций во всём приложении.",
                   "Невеликі покращення інтерфейсу та анімацій у всьому застосунку."}),
        noteEntry(
            {"Steadier under the hood", "Más estable por dentro", "Stabiler unter der Haube", "Стабильнее под капотом",
             "Стабільніше під капотом"},
            {"A range of reliability fixes across saving, statistics, and syncing — so your progress is always "
             "where you expect it.",
             "Una serie de correcciones de fiabilidad en el guardado, las estadísticas y la sincronización — para "
             "que tu progreso esté siempre donde lo esperas.",
             "Eine Reihe von Zuverlässigkeitskorrekturen beim Speichern, in der Statistik und bei der "
             "Synchronisierung — damit dein Fortschritt immer dort ist, wo du ihn erwartest.",
             "Ряд исправлений надёжности в сохранении, статистике и синхронизации — чтобы ваш прогресс всегда был "
             "там, где вы его ждёте.",
             "Низка виправлень надійності у збереженні, статистиці та синхронізації — щоб ваш прогрес завжди був "
             "там, де ви на нього чекаєте."}),
    };
}

// Returns the one New entry of 1.1.1. With neither media nor limit given, both optionals of the
// entry have no value.
QList<ReleaseItem> release111New()
{
    // The menu path is written out in each language, Ajustes ▸ General in Spanish and
    // Einstellungen ▸ Allgemein in German. These are plain texts of their own, so a renamed
    // settings page has to be followed here by hand.
    return {
        noteEntry(
            {"Reduce Transparency", "Reducir transparencia", "Transparenz reduzieren", "Уменьшение прозрачности",
             "Зменшення прозорості"},
            {"A new option in Settings ▸ General. Turn it on for solid window backgrounds instead of the frosted "
             "blur — cleaner, and easier on the eyes.",
             "Una nueva opción en Ajustes ▸ General. Actívala para tener fondos de ventana sólidos en lugar del "
             "desenfoque esmerilado — más limpio y más cómodo para la vista.",
             "Eine neue Option unter Einstellungen ▸ Allgemein. Schalte sie ein für einfarbige Fensterhintergründe "
             "statt der Milchglas-Unschärfe — klarer und angenehmer für die Augen.",
             "Новый параметр в Настройках ▸ Основные. Включите его, чтобы фон окон был сплошным вместо матового "
             "размытия, — чище и спокойнее для глаз.",
             "Новий параметр у Налаштуваннях ▸ Загальні. Увімкніть його, щоб тло вікон було суцільним замість "
             "матового розмиття, — чистіше й приємніше для очей."}),
    };
}

// Returns the one improvement of 1.1.1, in five languages and without media.
QList<ReleaseItem> release111Improved()
{
    // Straight apostrophes need no escape inside a double-quoted literal, but a straight double
    // quote would end it; quotations elsewhere in these lists use curly or angled marks, which are
    // ordinary UTF-8 characters.
    return {
        noteEntry(
            {"Apostrophes that match your keyboard", "Apóstrofos que coinciden con tu teclado",
             "Apostrophe passend zu deiner Tastatur", "Апострофы под вашу клавиатуру", "Апострофи під вашу клавіатуру"},
            {"Words with apostrophes in Ukrainian, French, Italian and English now accept whichever apostrophe key "
             "your layout has — the native one, a straight ', or a curly '. No more errors for your own "
             "keyboard's apostrophe, and the hint points right to it.",
             "Las palabras con apóstrofo en ucraniano, francés, italiano e inglés ahora aceptan la tecla de "
             "apóstrofo que tenga tu distribución — la nativa, una recta ' o una curva ’. Se acabaron los errores "
             "por el apóstrofo de tu propio teclado, y la pista señala justo esa tecla.",
             "Wörter mit Apostroph im Ukrainischen, Französischen, Italienischen und Englischen akzeptieren jetzt "
             "jede Apostroph-Taste deiner Belegung — die landesübliche, ein gerades ' oder ein typografisches ’. "
             "Keine Fehler mehr für den Apostroph deiner eigenen Tastatur, und der Hinweis zeigt direkt darauf.",
             "Слова с апострофом в украинском, французском, итальянском и английском теперь принимают любую "
             "клавишу апострофа вашей раскладки — родную, прямой ' или фигурный ’. Больше никаких ошибок из-за "
             "апострофа вашей клавиатуры, а подсказка указывает прямо на него.",
             "Слова з апострофом українською, французькою, італійською та англійською тепер приймають будь-яку "
             "клавішу апострофа вашої розкладки — рідну, прямий ' або фігурний ’. Більше жодних помилок через "
             "апостроф вашої клавіатури, а підказка вказує просто на нього."}),
    };
}

// Returns the one New entry of 1.1.0. Its image is made with version 1.1.0, the same as the
// release it is listed under in embeddedReleases().
QList<ReleaseItem> release110New()
{
    // Title and description each name the Font option in their own language, so a new name for it
    // means ten texts to edit.
    return {
        noteEntry({"Word Emphasis — a new Font option", "Énfasis de palabras — una nueva opción de Fuente",
                   "Worthervorhebung — eine neue Schrift-Option", "Выделение слов — новый параметр шрифта",
                   "Виділення слів — новий параметр шрифту"},
                  {"The start of each word is set a little bolder — which some people find easier to follow while they "
                   "type. Turn it on in the Font menu; it only changes how the text looks, never what you type.",
                   "El comienzo de cada palabra aparece un poco más grueso — a algunas personas les resulta más fácil "
                   "seguirlo mientras escriben. Actívalo en el menú Fuente; solo cambia cómo se ve el texto, nunca lo "
                   "que escribes.",
                   "Der Anfang jedes Wortes wird etwas fetter gesetzt — manchen fällt es so leichter, beim Tippen zu "
                   "folgen. Schalte es im Schrift-Menü ein; es ändert nur, wie der Text aussieht, nie, was du tippst.",
                   "Начало каждого слова выделяется чуть жирнее — некоторым так проще следить за текстом во время "
                   "набора. Включите это в меню «Шрифт»; меняется только вид текста, но не то, что вы набираете.",
                   "Початок кожного слова виділяється трохи жирніше — декому так легше стежити за текстом під час "
                   "набору. Увімкніть це в меню «Шрифт»; змінюється лише вигляд тексту, але не те, що ви набираєте."},
                  noteMedia("1.1.0", "word-emphasis", NoteMediaKind::image)),
    };
}

// Returns the Improvements of 1.1.0, three entries without media or limit.
QList<ReleaseItem> release110Improved()
{
    // The last entry is short enough to put two descriptions on one line. The commas, not the line
    // breaks, separate the languages, so the order is still English, Spanish, German, Russian,
    // Ukrainian.
    return {
        noteEntry(
            {"Refined UI", "Interfaz refinada", "Verfeinerte Oberfläche", "Улучшенный интерфейс",
             "Покращений інтерфейс"},
            {"A sharper full-screen keyboard and a cleaner first-run setup, now tuned for light themes.",
             "Un teclado a pantalla completa más nítido y una configuración inicial más limpia, ahora ajustados "
             "para temas claros.",
             "Eine schärfere Vollbild-Tastatur und eine aufgeräumtere Ersteinrichtung, jetzt abgestimmt auf helle "
             "Designs.",
             "Более чёткая полноэкранная клавиатура и более аккуратная первоначальная настройка, теперь "
             "адаптированные к светлым темам.",
             "Чіткіша повноекранна клавіатура та охайніше початкове налаштування, тепер адаптовані до світлих "
             "тем."}),
        noteEntry({"Full screen that fits your theme", "Pantalla completa a juego con tu tema",
                   "Vollbild passend zu deinem Design", "Полный экран в цвет вашей темы",
                   "Повний екран у тон вашої теми"},
                  {"In full screen, the background now takes on your selected theme's color instead of a washed-out "
                   "system gray.",
                   "En pantalla completa, el fondo ahora toma el color del tema que elegiste en lugar de un gris del "
                   "sistema desvaído.",
                   "Im Vollbild übernimmt der Hintergrund jetzt die Farbe deines gewählten Designs statt eines blassen "
                   "Systemgraus.",
                   "В полноэкранном режиме фон теперь принимает цвет выбранной темы вместо блёклого системного серого.",
                   "У повноекранному режимі тло тепер набуває кольору вибраної теми замість блідого системного "
                   "сірого."}),
        noteEntry({"Under the hood", "Por dentro", "Unter der Haube", "Под капотом", "Під капотом"},
                  {"A steadier, more reliable Tavlo.", "Un Tavlo más estable y fiable.",
                   "Ein stabileres, zuverlässigeres Tavlo.", "Более стабильный и надёжный Tavlo.",
                   "Стабільніший і надійніший Tavlo."}),
    };
}

}  // namespace

// Builds the complete list anew, entries and strings included. loadWhatsNewData() calls it once
// per service and caches the result; a direct caller gets a separate list each time. A new release
// takes two section functions and one noteRelease() line at the top.
QList<Release> DefaultWhatsNewService::embeddedReleases()
{
    // Nothing sorts these: the order written is the order returned, so newest first is kept by
    // hand. Build numbers fall along with the versions, from 27 down to 8. The version texts are
    // not compared with the running version or the one stored by the last launch, and the
    // coordinator passes the list on whole, so an update from 1.1.3 to 1.1.5 hands over six
    // releases, not two.
    return {
        noteRelease("1.1.5", "27", "2026-08-07", release115New(), release115Improved()),
        noteRelease("1.1.4", "23", "2026-07-17", release114New(), release114Improved()),
        noteRelease("1.1.3", "20", "2026-07-16", release113New(), release113Improved()),
        noteRelease("1.1.2", "15", "2026-07-14", release112New(), release112Improved()),
        noteRelease("1.1.1", "11", "2026-07-01", release111New(), release111Improved()),
        noteRelease("1.1.0", "8", "2026-06-09", release110New(), release110Improved()),
    };
}

}  // namespace tavlo
