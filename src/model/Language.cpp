/*
 * Holds the fixed data for each supported language: its code, localized name, flag, place in the
 * region groups and weighted letter pairs, along with two German word tables. The letter pairs
 * start as UTF-8 constants, are converted into one hash by bigramTables() on first use, are looked
 * up by code in commonBigrams(), and are narrowed to a given set of characters by
 * availableBigrams(). The language code ties the parts together, so rawValue() and kBigramTables
 * must spell it alike. The shared tables are built once and stay constant afterwards. A new
 * language has to be added by hand to each list and switch here.
 */
#include "model/Language.h"

#include "model/Unicode.h"
#include "platform/Localized.h"

#include <iterator>

namespace tavlo {
namespace {

// Plain pointers and numbers keep the tables below compile-time constants, which a QString member
// would not allow; bigramTables() makes the strings later.
struct BigramSource {
    // The length in bytes says nothing about the number of letters: "an" takes two bytes, "на"
    // takes four. Splitting into characters is therefore left until the text has become a QString.
    const char* bigram;  // UTF-8
    // Relative to the heaviest pair of the same language, which has 100 in each table. In German
    // "er" has 86 against 100 for "en"; weights from two languages do not share a scale.
    int weight;
};

// Weighted letter pairs per language: 50 each, heaviest first.
// en
constexpr BigramSource k_en[] = {
    {"an", 100}, {"ti", 80}, {"es", 72}, {"al", 71}, {"er", 67}, {"ar", 65}, {"in", 62}, {"at", 57}, {"ba", 55},
    {"nt", 52},  {"ac", 52}, {"te", 51}, {"be", 50}, {"is", 49}, {"ic", 48}, {"ri", 44}, {"on", 44}, {"as", 43},
    {"ro", 43},  {"st", 43}, {"en", 42}, {"ra", 40}, {"li", 37}, {"bi", 36}, {"bo", 36}, {"le", 35}, {"ne", 35},
    {"ng", 35},  {"br", 34}, {"ia", 32}, {"io", 32}, {"ed", 31}, {"la", 30}, {"it", 30}, {"re", 29}, {"to", 29},
    {"am", 29},  {"or", 29}, {"ni", 28}, {"ch", 27}, {"bl", 27}, {"th", 27}, {"lo", 26}, {"ll", 26}, {"ad", 26},
    {"ap", 25},  {"et", 24}, {"se", 24}, {"ab", 24}, {"ss", 23},
};
// es
constexpr BigramSource k_es[] = {
    {"ar", 100}, {"ac", 68}, {"al", 54}, {"ab", 52}, {"ra", 49}, {"am", 46}, {"as", 41}, {"is", 39}, {"an", 38},
    {"ad", 35},  {"mo", 35}, {"re", 34}, {"os", 33}, {"ba", 32}, {"la", 29}, {"ca", 26}, {"en", 24}, {"ag", 22},
    {"ta", 22},  {"na", 22}, {"ch", 21}, {"se", 21}, {"or", 21}, {"ma", 20}, {"ía", 20}, {"co", 20}, {"rí", 19},
    {"on", 19},  {"er", 17}, {"em", 16}, {"te", 16}, {"do", 16}, {"es", 15}, {"st", 14}, {"rá", 14}, {"ll", 14},
    {"ai", 13},  {"ri", 13}, {"af", 13}, {"ga", 13}, {"nt", 12}, {"le", 12}, {"ce", 12}, {"in", 12}, {"ei", 12},
    {"za", 12},  {"ro", 11}, {"il", 11}, {"ci", 11}, {"da", 11},
};
// pt
constexpr BigramSource k_pt[] = {
    {"ar", 100}, {"an", 90}, {"al", 69}, {"ra", 66}, {"ic", 58}, {"ba", 58}, {"co", 58}, {"ac", 51}, {"ro", 50},
    {"ri", 49},  {"ca", 46}, {"ti", 46}, {"as", 45}, {"ia", 45}, {"en", 41}, {"in", 41}, {"na", 39}, {"ad", 37},
    {"to", 37},  {"ta", 35}, {"de", 35}, {"te", 35}, {"os", 34}, {"am", 34}, {"at", 34}, {"nt", 33}, {"er", 32},
    {"do", 32},  {"bi", 31}, {"be", 30}, {"ab", 30}, {"st", 29}, {"re", 29}, {"or", 28}, {"br", 28}, {"io", 27},
    {"ni", 27},  {"ir", 27}, {"li", 27}, {"bo", 27}, {"no", 27}, {"la", 25}, {"el", 25}, {"is", 25}, {"ei", 24},
    {"on", 23},  {"da", 23}, {"ma", 23}, {"lo", 22}, {"it", 22},
};
// fr
constexpr BigramSource k_fr[] = {
    {"nt", 100}, {"er", 90}, {"is", 84}, {"es", 83}, {"on", 81}, {"as", 78}, {"ai", 78}, {"an", 76}, {"ra", 74},
    {"en", 69},  {"ss", 66}, {"ti", 66}, {"ie", 62}, {"al", 59}, {"au", 59}, {"to", 56}, {"se", 56}, {"ut", 55},
    {"ri", 49},  {"te", 47}, {"ac", 46}, {"ns", 45}, {"ar", 44}, {"re", 42}, {"ro", 40}, {"io", 39}, {"at", 37},
    {"it", 37},  {"ez", 35}, {"am", 33}, {"li", 32}, {"ap", 31}, {"si", 31}, {"ab", 29}, {"ag", 28}, {"in", 27},
    {"me", 27},  {"la", 25}, {"ll", 25}, {"le", 25}, {"ba", 25}, {"qu", 25}, {"sa", 25}, {"ne", 24}, {"st", 23},
    {"na", 23},  {"ni", 22}, {"ta", 22}, {"ou", 22}, {"or", 22},
};
// de
constexpr BigramSource k_de[] = {
    {"en", 100}, {"er", 86}, {"ch", 74}, {"ei", 65}, {"be", 60}, {"te", 51}, {"au", 50}, {"ng", 48}, {"an", 43},
    {"ge", 42},  {"un", 42}, {"st", 39}, {"in", 38}, {"de", 33}, {"re", 33}, {"el", 31}, {"sc", 31}, {"ie", 30},
    {"nd", 28},  {"us", 26}, {"es", 26}, {"he", 25}, {"it", 25}, {"is", 25}, {"ar", 24}, {"le", 24}, {"ba", 24},
    {"al", 22},  {"ab", 21}, {"ra", 21}, {"se", 21}, {"ti", 20}, {"ri", 20}, {"ns", 20}, {"ss", 18}, {"at", 18},
    {"gs", 17},  {"ne", 16}, {"et", 16}, {"ig", 16}, {"uf", 16}, {"ll", 16}, {"li", 16}, {"la", 15}, {"on", 15},
    {"ru", 15},  {"nt", 15}, {"tr", 15}, {"rt", 15}, {"me", 15},
};
// nl
constexpr BigramSource k_nl[] = {
    {"en", 100}, {"er", 94}, {"ge", 49}, {"te", 45}, {"de", 43}, {"el", 41}, {"in", 39}, {"st", 37}, {"an", 37},
    {"re", 32},  {"ch", 32}, {"on", 31}, {"ve", 31}, {"ie", 29}, {"le", 29}, {"aa", 28}, {"nd", 27}, {"ar", 26},
    {"ng", 25},  {"li", 25}, {"ee", 25}, {"es", 25}, {"ri", 23}, {"or", 22}, {"ke", 22}, {"oo", 22}, {"ra", 21},
    {"ti", 20},  {"be", 20}, {"ij", 19}, {"ro", 19}, {"la", 18}, {"ne", 18}, {"al", 18}, {"me", 17}, {"nt", 17},
    {"is", 17},  {"oe", 17}, {"rd", 17}, {"he", 16}, {"at", 16}, {"et", 15}, {"sc", 15}, {"rs", 15}, {"it", 15},
    {"ma", 15},  {"pe", 15}, {"ui", 15}, {"ig", 14}, {"se", 13},
};
// sv
constexpr BigramSource k_sv[] = {
    {"er", 100}, {"ar", 84}, {"en", 83}, {"an", 66}, {"ra", 60}, {"in", 59}, {"de", 59}, {"st", 56}, {"te", 55},
    {"re", 47},  {"na", 47}, {"la", 42}, {"ta", 42}, {"et", 41}, {"ng", 40}, {"sk", 38}, {"ka", 38}, {"or", 38},
    {"at", 37},  {"ri", 36}, {"ad", 35}, {"li", 35}, {"nd", 35}, {"on", 33}, {"ll", 32}, {"ti", 31}, {"el", 31},
    {"is", 30},  {"le", 28}, {"ig", 28}, {"al", 28}, {"ga", 28}, {"rn", 27}, {"ör", 27}, {"ne", 27}, {"ma", 27},
    {"tt", 26},  {"ns", 26}, {"as", 26}, {"ni", 25}, {"ge", 25}, {"se", 24}, {"es", 24}, {"tr", 24}, {"sa", 22},
    {"da", 21},  {"ro", 21}, {"nt", 20}, {"be", 20}, {"fö", 20},
};
// no
constexpr BigramSource k_no[] = {
    {"er", 100}, {"in", 97}, {"ng", 86}, {"el", 66}, {"re", 64}, {"te", 62}, {"st", 62}, {"an", 61}, {"en", 60},
    {"or", 58},  {"se", 50}, {"et", 49}, {"de", 48}, {"ri", 47}, {"sk", 47}, {"fo", 46}, {"le", 45}, {"es", 40},
    {"ar", 40},  {"is", 39}, {"al", 38}, {"nd", 37}, {"be", 37}, {"li", 36}, {"ns", 33}, {"ll", 33}, {"ra", 33},
    {"ke", 32},  {"ti", 32}, {"ni", 31}, {"ek", 29}, {"ne", 29}, {"he", 29}, {"je", 28}, {"on", 28}, {"tt", 28},
    {"nn", 27},  {"ve", 27}, {"ge", 27}, {"ls", 26}, {"as", 26}, {"gs", 26}, {"la", 26}, {"il", 25}, {"me", 25},
    {"rs", 25},  {"ss", 24}, {"ei", 24}, {"em", 24}, {"ba", 23},
};
// da
constexpr BigramSource k_da[] = {
    {"er", 100}, {"en", 65}, {"de", 53}, {"re", 52}, {"te", 43}, {"ne", 38}, {"in", 37}, {"et", 35}, {"st", 34},
    {"an", 32},  {"ge", 32}, {"nd", 31}, {"le", 31}, {"or", 29}, {"el", 27}, {"se", 26}, {"ed", 24}, {"sk", 23},
    {"ri", 23},  {"li", 23}, {"ng", 23}, {"es", 22}, {"ke", 22}, {"ar", 21}, {"ti", 21}, {"ve", 20}, {"ig", 20},
    {"on", 19},  {"ra", 18}, {"al", 18}, {"is", 17}, {"be", 17}, {"me", 17}, {"la", 15}, {"fo", 14}, {"at", 14},
    {"ma", 14},  {"rn", 14}, {"ta", 14}, {"il", 13}, {"ns", 13}, {"tr", 13}, {"ni", 13}, {"ll", 12}, {"nt", 12},
    {"ag", 12},  {"ro", 11}, {"he", 11}, {"ol", 11}, {"ka", 11},
};
// fi
constexpr BigramSource k_fi[] = {
    {"ta", 100}, {"is", 80}, {"st", 77}, {"in", 77}, {"an", 74}, {"en", 70}, {"si", 70}, {"aa", 61}, {"tt", 61},
    {"it", 56},  {"ll", 49}, {"te", 48}, {"ka", 48}, {"el", 45}, {"va", 45}, {"se", 43}, {"ti", 42}, {"la", 41},
    {"tä", 40},  {"al", 40}, {"as", 40}, {"ai", 39}, {"li", 38}, {"tu", 38}, {"sa", 38}, {"at", 38}, {"le", 38},
    {"et", 38},  {"ko", 35}, {"ma", 35}, {"ne", 34}, {"oi", 33}, {"ni", 32}, {"il", 31}, {"ki", 30}, {"ut", 29},
    {"ar", 28},  {"es", 27}, {"me", 27}, {"to", 27}, {"ri", 27}, {"mi", 27}, {"ss", 26}, {"er", 26}, {"ää", 26},
    {"on", 26},  {"ke", 25}, {"ks", 25}, {"ku", 25}, {"ee", 25},
};
// it
constexpr BigramSource k_it[] = {
    {"er", 100}, {"re", 88}, {"te", 84}, {"at", 83}, {"ra", 81}, {"ta", 69}, {"ti", 64}, {"st", 62}, {"ri", 61},
    {"an", 60},  {"in", 58}, {"av", 58}, {"as", 57}, {"ia", 55}, {"no", 52}, {"va", 46}, {"mo", 44}, {"ss", 43},
    {"on", 43},  {"ar", 43}, {"co", 41}, {"am", 40}, {"ro", 38}, {"ca", 38}, {"en", 37}, {"to", 36}, {"di", 35},
    {"or", 34},  {"se", 33}, {"si", 32}, {"la", 31}, {"li", 31}, {"es", 31}, {"nt", 30}, {"na", 30}, {"sc", 29},
    {"al", 29},  {"vi", 29}, {"de", 28}, {"is", 28}, {"ol", 27}, {"tt", 27}, {"tr", 26}, {"nd", 26}, {"ci", 26},
    {"it", 26},  {"ai", 25}, {"le", 24}, {"et", 23}, {"sa", 23},
};
// gr
constexpr BigramSource k_gr[] = {
    {"ου", 100}, {"ει", 91}, {"αν", 89}, {"στ", 78}, {"τα", 77}, {"τε", 74}, {"ντ", 68}, {"ικ", 66}, {"κα", 63},
    {"ατ", 63},  {"ρο", 59}, {"ερ", 57}, {"σε", 56}, {"με", 56}, {"μα", 54}, {"ρα", 53}, {"πο", 52}, {"ού", 51},
    {"αρ", 50},  {"το", 50}, {"νο", 50}, {"ρι", 49}, {"τι", 48}, {"ια", 48}, {"κο", 46}, {"πα", 45}, {"να", 44},
    {"ισ", 43},  {"ασ", 43}, {"εί", 40}, {"ες", 40}, {"υν", 39}, {"νε", 38}, {"αι", 37}, {"ετ", 37}, {"αλ", 36},
    {"τρ", 35},  {"δι", 35}, {"απ", 35}, {"τη", 35}, {"μπ", 35}, {"σα", 34}, {"ον", 33}, {"λε", 33}, {"πρ", 32},
    {"λο", 31},  {"οι", 31}, {"έν", 31}, {"πε", 31}, {"ρε", 31},
};
// tr
constexpr BigramSource k_tr[] = {
    {"la", 100}, {"ar", 98}, {"an", 90}, {"in", 84}, {"le", 79}, {"er", 76}, {"ma", 70}, {"ın", 67}, {"en", 56},
    {"ya", 53},  {"or", 52}, {"al", 51}, {"ka", 51}, {"me", 50}, {"de", 48}, {"ri", 44}, {"ak", 44}, {"il", 43},
    {"li", 42},  {"da", 41}, {"ra", 41}, {"ay", 41}, {"yo", 40}, {"nı", 40}, {"di", 40}, {"nd", 39}, {"ni", 38},
    {"ir", 36},  {"am", 36}, {"im", 36}, {"rı", 36}, {"si", 36}, {"ta", 35}, {"ım", 32}, {"el", 32}, {"ek", 31},
    {"dı", 31},  {"mi", 30}, {"sa", 30}, {"un", 29}, {"em", 29}, {"te", 29}, {"ti", 28}, {"re", 28}, {"sı", 28},
    {"rd", 28},  {"bi", 28}, {"ne", 28}, {"et", 27}, {"iy", 27},
};
// cs
constexpr BigramSource k_cs[] = {
    {"ne", 100}, {"st", 92}, {"po", 80}, {"ov", 72}, {"en", 67}, {"ro", 67}, {"ch", 67}, {"te", 65}, {"la", 64},
    {"ra", 62},  {"al", 59}, {"ou", 59}, {"ní", 58}, {"li", 58}, {"le", 57}, {"il", 52}, {"an", 51}, {"na", 50},
    {"od", 49},  {"at", 49}, {"ko", 49}, {"va", 46}, {"ho", 46}, {"lo", 42}, {"el", 41}, {"pr", 40}, {"ka", 39},
    {"em", 39},  {"no", 38}, {"in", 37}, {"ře", 37}, {"vy", 37}, {"it", 37}, {"ta", 36}, {"er", 36}, {"př", 36},
    {"za", 36},  {"me", 35}, {"do", 35}, {"os", 34}, {"je", 34}, {"ed", 34}, {"or", 32}, {"ti", 32}, {"to", 31},
    {"on", 31},  {"ni", 31}, {"ar", 31}, {"ku", 30}, {"es", 30},
};
// sk
constexpr BigramSource k_sk[] = {
    {"ne", 100}, {"ov", 80}, {"st", 76}, {"po", 71}, {"ie", 67}, {"pr", 64}, {"en", 64}, {"ra", 63}, {"an", 59},
    {"ch", 59},  {"la", 57}, {"al", 56}, {"va", 56}, {"re", 56}, {"te", 55}, {"li", 55}, {"ro", 52}, {"ni", 51},
    {"ri", 49},  {"na", 49}, {"ko", 46}, {"er", 46}, {"ia", 45}, {"il", 44}, {"od", 44}, {"ho", 41}, {"om", 41},
    {"me", 37},  {"ka", 37}, {"za", 37}, {"ta", 36}, {"or", 36}, {"ti", 34}, {"le", 34}, {"ad", 33}, {"to", 33},
    {"lo", 33},  {"tr", 33}, {"ed", 33}, {"ve", 33}, {"el", 32}, {"do", 32}, {"vy", 32}, {"in", 32}, {"at", 32},
    {"ar", 32},  {"os", 31}, {"vi", 31}, {"es", 31}, {"am", 31},
};
// hu
constexpr BigramSource k_hu[] = {
    {"sz", 100}, {"el", 89}, {"te", 73}, {"et", 70}, {"en", 58}, {"me", 54}, {"ta", 54}, {"eg", 52}, {"le", 51},
    {"at", 50},  {"an", 48}, {"er", 46}, {"ek", 46}, {"al", 44}, {"tt", 40}, {"es", 38}, {"re", 38}, {"ál", 37},
    {"ak", 36},  {"ze", 36}, {"gy", 36}, {"em", 35}, {"ha", 34}, {"ny", 33}, {"ke", 33}, {"ni", 32}, {"to", 31},
    {"on", 31},  {"be", 31}, {"ve", 30}, {"la", 30}, {"lt", 29}, {"ol", 29}, {"ne", 28}, {"ra", 28}, {"ar", 28},
    {"nk", 27},  {"ba", 27}, {"ka", 26}, {"ér", 25}, {"ok", 25}, {"na", 25}, {"ko", 24}, {"zt", 24}, {"cs", 24},
    {"tá", 23},  {"in", 23}, {"ez", 23}, {"át", 23}, {"ll", 23},
};
// ro
constexpr BigramSource k_ro[] = {
    {"re", 100}, {"ar", 87}, {"ri", 75}, {"an", 75}, {"er", 70}, {"ic", 67}, {"or", 66}, {"ie", 66}, {"at", 65},
    {"in", 63},  {"ra", 62}, {"li", 60}, {"it", 59}, {"ti", 59}, {"to", 55}, {"ro", 54}, {"al", 52}, {"te", 52},
    {"ni", 52},  {"st", 51}, {"on", 50}, {"co", 47}, {"ta", 45}, {"en", 44}, {"ci", 43}, {"is", 42}, {"tr", 42},
    {"ur", 41},  {"nt", 40}, {"la", 39}, {"ca", 39}, {"ne", 38}, {"le", 37}, {"de", 35}, {"ol", 35}, {"el", 35},
    {"lo", 33},  {"ir", 33}, {"mi", 33}, {"ia", 33}, {"na", 33}, {"io", 32}, {"că", 32}, {"ră", 32}, {"ma", 32},
    {"ea", 31},  {"il", 30}, {"et", 30}, {"di", 29}, {"hi", 28},
};
// bg
constexpr BigramSource k_bg[] = {
    {"на", 100}, {"ра", 98}, {"те", 97}, {"ни", 89}, {"ва", 87}, {"та", 82}, {"ат", 80}, {"ен", 79}, {"ст", 73},
    {"ан", 69},  {"ка", 64}, {"пр", 64}, {"ре", 64}, {"ит", 63}, {"по", 61}, {"ри", 58}, {"ли", 54}, {"не", 50},
    {"ал", 50},  {"то", 47}, {"ет", 46}, {"от", 44}, {"ти", 42}, {"ар", 42}, {"за", 42}, {"ла", 42}, {"из", 41},
    {"но", 41},  {"ле", 39}, {"ел", 38}, {"ро", 38}, {"ме", 38}, {"ав", 38}, {"ам", 37}, {"ор", 36}, {"ин", 36},
    {"ия", 36},  {"ко", 33}, {"ов", 33}, {"ър", 33}, {"ве", 32}, {"ер", 32}, {"ви", 31}, {"ос", 31}, {"аз", 30},
    {"ед", 30},  {"да", 30}, {"ма", 29}, {"ес", 27}, {"ди", 27},
};
// pl
constexpr BigramSource k_pl[] = {
    {"ow", 100}, {"an", 71}, {"cz", 68}, {"ni", 59}, {"ie", 55}, {"er", 55}, {"ro", 52}, {"ar", 52}, {"ko", 51},
    {"ka", 51},  {"sk", 50}, {"ia", 49}, {"ch", 47}, {"st", 46}, {"ki", 44}, {"to", 44}, {"ra", 43}, {"ty", 42},
    {"al", 40},  {"wy", 39}, {"ny", 39}, {"or", 37}, {"no", 36}, {"on", 35}, {"en", 35}, {"li", 35}, {"wa", 34},
    {"at", 34},  {"do", 34}, {"wi", 31}, {"oś", 30}, {"in", 30}, {"ba", 29}, {"ic", 29}, {"ek", 28}, {"de", 28},
    {"ść", 28},  {"lo", 27}, {"na", 27}, {"nt", 27}, {"ac", 27}, {"bi", 27}, {"el", 26}, {"ta", 26}, {"ol", 26},
    {"ci", 25},  {"zy", 25}, {"za", 25}, {"te", 25}, {"sz", 24},
};
// ua
constexpr BigramSource k_ua[] = {
    {"ти", 100}, {"ий", 97}, {"ни", 69}, {"ат", 57}, {"ва", 50}, {"ст", 45}, {"ро", 40}, {"ан", 38}, {"ов", 37},
    {"ис", 36},  {"ер", 32}, {"ен", 31}, {"по", 30}, {"ка", 29}, {"ви", 29}, {"на", 29}, {"ра", 28}, {"ор", 28},
    {"ит", 26},  {"пр", 26}, {"ко", 26}, {"ув", 25}, {"но", 25}, {"ри", 24}, {"ре", 24}, {"за", 24}, {"ся", 23},
    {"ні", 22},  {"ал", 22}, {"ві", 21}, {"нн", 21}, {"не", 20}, {"ня", 20}, {"ль", 19}, {"ід", 19}, {"то", 19},
    {"ар", 18},  {"іс", 18}, {"та", 18}, {"ки", 18}, {"ол", 17}, {"ьк", 17}, {"он", 17}, {"во", 16}, {"лі", 16},
    {"ос", 16},  {"чи", 16}, {"сь", 16}, {"ив", 16}, {"тр", 15},
};
// ru
constexpr BigramSource k_ru[] = {
    {"ть", 100}, {"ат", 66}, {"ый", 55}, {"ст", 53}, {"ны", 42}, {"ро", 41}, {"ра", 41}, {"ов", 40}, {"ит", 39},
    {"ва", 38},  {"но", 37}, {"ни", 35}, {"ен", 35}, {"ка", 34}, {"ер", 32}, {"по", 32}, {"ре", 31}, {"ос", 30},
    {"пр", 29},  {"ан", 28}, {"ск", 28}, {"ьс", 28}, {"ий", 27}, {"ор", 27}, {"ся", 26}, {"ки", 25}, {"ко", 25},
    {"ри", 25},  {"во", 25}, {"ль", 24}, {"на", 22}, {"те", 22}, {"ти", 22}, {"ол", 22}, {"ес", 22}, {"не", 22},
    {"ел", 21},  {"ли", 21}, {"то", 20}, {"ин", 20}, {"ле", 20}, {"за", 20}, {"от", 19}, {"он", 19}, {"од", 19},
    {"ал", 18},  {"та", 18}, {"ло", 18}, {"ар", 18}, {"тр", 17},
};

// Joins a language code to its pairs. The array is held by reference with its size in the type, so
// a table of 49 or 51 pairs fails to compile when it is listed in kBigramTables. Changing the
// number of pairs means changing it here and in each table together.
struct LanguageTable {
    const char* code;
    const BigramSource (&entries)[50];
};

// The codes must match rawValue() exactly, as the lookup compares text. Greek is "gr" and
// Ukrainian "ua" here, not the ISO 639 codes "el" and "uk". The "en" row has to stay, because
// commonBigrams() falls back on it without checking that it is there.
constexpr LanguageTable kBigramTables[] = {
    {"en", k_en}, {"es", k_es}, {"pt", k_pt}, {"fr", k_fr}, {"de", k_de}, {"nl", k_nl}, {"sv", k_sv},
    {"no", k_no}, {"da", k_da}, {"fi", k_fi}, {"it", k_it}, {"gr", k_gr}, {"tr", k_tr}, {"cs", k_cs},
    {"sk", k_sk}, {"hu", k_hu}, {"ro", k_ro}, {"bg", k_bg}, {"pl", k_pl}, {"ua", k_ua}, {"ru", k_ru},
};

// Builds a flag emoji from a two-letter region code. The array size in the parameter is not
// enforced by the language, so the caller must pass two upper-case ASCII letters. A lower-case
// letter would be offset by a further 32 and land outside the 26 regional indicators.
QString regionalFlag(const char region[3])
{
    // Unicode has no single character for a country's flag; two regional indicators side by side
    // are drawn as one. They run in alphabetical order from this scalar, so a letter's distance
    // from 'A' picks its indicator. For "SE" the distances are 18 and 4, giving U+1F1F8 and
    // U+1F1EA.
    constexpr char32_t kRegionalIndicatorA = 0x1F1E6;
    const char32_t scalars[2] = {kRegionalIndicatorA + char32_t(region[0] - 'A'),
                                 kRegionalIndicatorA + char32_t(region[1] - 'A')};
    // Both scalars lie above U+FFFF, so each becomes a surrogate pair in the QString. One visible
    // flag therefore has a size() of 4, and cutting the string by QChar index can break it.
    return QString::fromUcs4(scalars, 2);
}

using BigramTables = QHash<QString, QList<Language::BigramWeight>>;

// Gives the letter pairs as Qt strings, keyed by language code. commonBigrams() hands out
// references into this hash, which stay good because the hash is const and no entry is added or
// removed once it is built.
const BigramTables& bigramTables()
{
    // The lambda runs on the first call only, and the language makes other threads that arrive
    // meanwhile wait for it. This converts all 21 times 50 pairs, 1050 strings, in one go, so
    // later lookups convert nothing.
    static const BigramTables tables = [] {
        BigramTables built;
        for (const LanguageTable& table : kBigramTables) {
            QList<Language::BigramWeight> list;
            list.reserve(static_cast<qsizetype>(std::size(table.entries)));
            // Appending in table order carries the heaviest-first order over to the lists, and so
            // to what commonBigrams() returns and availableBigrams() filters.
            for (const BigramSource& entry : table.entries)
                list.append({QString::fromUtf8(entry.bigram), entry.weight});
            built.insert(QString::fromLatin1(table.code), list);
        }
        return built;
    }();
    return tables;
}

}  // namespace

// Finds the language by comparing the text with each case's rawValue(), so the codes are not
// spelled out a second time for parsing. The match is exact: "de" is found, while "DE", "de-AT"
// and an empty text give none.
std::optional<Language> Language::fromRawValue(const QString& rawValue)
{
    for (Language language : allCases()) {
        if (language.rawValue() == rawValue)
            return language;
    }
    return std::nullopt;
}

// The list that fromRawValue() searches. A case added to the switches below but not here would
// have a name and a flag, yet its code could not be parsed back. Callers get a reference to one
// shared list.
const QList<Language>& Language::allCases()
{
    static const QList<Language> cases{
        Language::en, Language::es, Language::pt, Language::fr, Language::de, Language::nl, Language::sv,
        Language::no, Language::da, Language::fi, Language::it, Language::gr, Language::tr, Language::cs,
        Language::sk, Language::hu, Language::ro, Language::bg, Language::pl, Language::ua, Language::ru};
    return cases;
}

// Gives the short code that identifies the language outside the enumeration. fromRawValue()
// reverses it, so the codes must stay distinct, and commonBigrams() expects the same text.
// Changing a code here alone would cut the language off from its letter pairs, and texts holding
// the old code would no longer parse.
QString Language::rawValue() const
{
    // There is no default branch, so a compiler with switch warnings turned on can point out a
    // case that has no code yet. The same holds for the switches in displayName() and flag().
    switch (case_) {
    case Language::en:
        return QStringLiteral("en");
    case Language::es:
        return QStringLiteral("es");
    case Language::pt:
        return QStringLiteral("pt");
    case Language::fr:
        return QStringLiteral("fr");
    case Language::de:
        return QStringLiteral("de");
    case Language::nl:
        return QStringLiteral("nl");
    case Language::sv:
        return QStringLiteral("sv");
    case Language::no:
        return QStringLiteral("no");
    case Language::da:
        return QStringLiteral("da");
    case Language::fi:
        return QStringLiteral("fi");
    case Language::it:
        return QStringLiteral("it");
    case Language::gr:
        return QStringLiteral("gr");
    case Language::tr:
        return QStringLiteral("tr");
    case Language::cs:
        return QStringLiteral("cs");
    case Language::sk:
        return QStringLiteral("sk");
    case Language::hu:
        return QStringLiteral("hu");
    case Language::ro:
        return QStringLiteral("ro");
    case Language::bg:
        return QStringLiteral("bg");
    case Language::pl:
        return QStringLiteral("pl");
    case Language::ua:
        return QStringLiteral("ua");
    case Language::ru:
        return QStringLiteral("ru");
    }
    // Reached only if case_ holds none of the listed values; the caller then gets a null string
    // instead of a code.
    return {};
}

// Asks localized() for the name on each call and keeps no copy here. The keys are "language.name."
// followed by the language's rawValue(), with the English name passed along as the second
// argument. The keys are written out in full, so a renamed code has to be carried over by hand.
QString Language::displayName() const
{
    switch (case_) {
    case Language::en:
        return localized(QStringLiteral("language.name.en"), QStringLiteral("English"));
    case Language::es:
        return localized(QStringLiteral("language.name.es"), QStringLiteral("Spanish"));
    case Language::pt:
        return localized(QStringLiteral("language.name.pt"), QStringLiteral("Portuguese"));
    case Language::fr:
        return localized(QStringLiteral("language.name.fr"), QStringLiteral("French"));
    case Language::de:
        return localized(QStringLiteral("language.name.de"), QStringLiteral("German"));
    case Language::nl:
        return localized(QStringLiteral("language.name.nl"), QStringLiteral("Dutch"));
    case Language::sv:
        return localized(QStringLiteral("language.name.sv"), QStringLiteral("Swedish"));
    case Language::no:
        return localized(QStringLiteral("language.name.no"), QStringLiteral("Norwegian"));
    case Language::da:
        return localized(QStringLiteral("language.name.da"), QStringLiteral("Danish"));
    case Language::fi:
        return localized(QStringLiteral("language.name.fi"), QStringLiteral("Finnish"));
    case Language::it:
        return localized(QStringLiteral("language.name.it"), QStringLiteral("Italian"));
    case Language::gr:
        return localized(QStringLiteral("language.name.gr"), QStringLiteral("Greek"));
    case Language::tr:
        return localized(QStringLiteral("language.name.tr"), QStringLiteral("Turkish"));
    case Language::cs:
        return localized(QStringLiteral("language.name.cs"), QStringLiteral("Czech"));
    case Language::sk:
        return localized(QStringLiteral("language.name.sk"), QStringLiteral("Slovak"));
    case Language::hu:
        return localized(QStringLiteral("language.name.hu"), QStringLiteral("Hungarian"));
    case Language::ro:
        return localized(QStringLiteral("language.name.ro"), QStringLiteral("Romanian"));
    case Language::bg:
        return localized(QStringLiteral("language.name.bg"), QStringLiteral("Bulgarian"));
    case Language::pl:
        return localized(QStringLiteral("language.name.pl"), QStringLiteral("Polish"));
    case Language::ua:
        return localized(QStringLiteral("language.name.ua"), QStringLiteral("Ukrainian"));
    case Language::ru:
        return localized(QStringLiteral("language.name.ru"), QStringLiteral("Russian"));
    }
    return {};
}

// Picks one country to stand for each language. The region cannot be had by upper-casing
// rawValue(), as five languages differ: English uses US, Portuguese BR, Swedish SE, Danish DK and
// Czech CZ. Upper-casing "sv" would give SV, the region code of El Salvador.
QString Language::flag() const
{
    switch (case_) {
    case Language::en:
        return regionalFlag("US");
    case Language::es:
        return regionalFlag("ES");
    // Brazil rather than Portugal, in line with regionGroups(), which lists Portuguese under the
    // Americas.
    case Language::pt:
        return regionalFlag("BR");
    case Language::fr:
        return regionalFlag("FR");
    case Language::de:
        return regionalFlag("DE");
    case Language::nl:
        return regionalFlag("NL");
    case Language::sv:
        return regionalFlag("SE");
    case Language::no:
        return regionalFlag("NO");
    case Language::da:
        return regionalFlag("DK");
    case Language::fi:
        return regionalFlag("FI");
    case Language::it:
        return regionalFlag("IT");
    case Language::gr:
        return regionalFlag("GR");
    case Language::tr:
        return regionalFlag("TR");
    case Language::cs:
        return regionalFlag("CZ");
    case Language::sk:
        return regionalFlag("SK");
    case Language::hu:
        return regionalFlag("HU");
    case Language::ro:
        return regionalFlag("RO");
    case Language::bg:
        return regionalFlag("BG");
    case Language::pl:
        return regionalFlag("PL");
    case Language::ua:
        return regionalFlag("UA");
    case Language::ru:
        return regionalFlag("RU");
    }
    return {};
}

// Sorts the languages under localized headings. Each language stands in exactly one group, 21 in
// all, but nothing checks this against allCases(), so a new language left out here would be absent
// from the groups without any error. The result is built anew on each call, headings included.
QList<Language::RegionGroup> Language::regionGroups()
{
    // The order of the groups, and of the languages inside them, is the order written here. The
    // grouping is not purely geographic: Bulgarian, Ukrainian and Russian are together for their
    // script, and Spanish is under the Americas although flag() gives it Spain's flag.
    return {
        {localized(QStringLiteral("language.group.americas"), QStringLiteral("AMERICAS")),
         {Language::en, Language::es, Language::pt}},
        {localized(QStringLiteral("language.group.southernEurope"), QStringLiteral("SOUTHERN EUROPE")),
         {Language::it, Language::gr, Language::tr, Language::ro}},
        {localized(QStringLiteral("language.group.westernEurope"), QStringLiteral("WESTERN EUROPE")),
         {Language::fr, Language::de, Language::nl}},
        {localized(QStringLiteral("language.group.scandinavia"), QStringLiteral("SCANDINAVIA")),
         {Language::sv, Language::no, Language::da, Language::fi}},
        {localized(QStringLiteral("language.group.cyrillic"), QStringLiteral("CYRILLIC")),
         {Language::bg, Language::ua, Language::ru}},
        {localized(QStringLiteral("language.group.centralEurope"), QStringLiteral("CENTRAL EUROPE")),
         {Language::cs, Language::sk, Language::hu, Language::pl}},
    };
}

// Looks up the pairs for a code and falls back to English for one it does not know. The caller
// gets no sign of the fallback: "uk" or "DE" returns the English list just as "en" does. Code that
// must tell them apart has to check with fromRawValue() first.
const QList<Language::BigramWeight>& Language::commonBigrams(const QString& languageCode)
{
    const BigramTables& tables = bigramTables();
    const auto it = tables.constFind(languageCode);
    // Both branches refer to lists inside the static hash, so the returned reference does not
    // point at a temporary. Replacing either branch with a list made on the spot would leave the
    // caller with a dangling reference. The second lookup is used unchecked and needs the "en" row
    // of kBigramTables.
    return it != tables.cend() ? it.value() : tables.find(QStringLiteral("en")).value();
}

// Keeps the pairs that can be written with the given characters alone, in their original order.
// With "de" and the characters e, n and r, four pairs remain: "en" 100, "er" 86, "re" 33 and "ne"
// 16. The result is empty when no pair fits, which can also happen when an unknown code brings in
// the English pairs for a set of Cyrillic letters.
QList<Language::BigramWeight> Language::availableBigrams(const QSet<QString>& characters, const QString& languageCode)
{
    QList<BigramWeight> kept;
    // No pair can be written without characters, so the tables are neither searched nor, on a
    // first call, built.
    if (characters.isEmpty())
        return kept;
    // A letter such as "ä" can be one code point or an "a" followed by a combining mark, and
    // QString treats the two as different. The given characters are normalized here and those of
    // each pair below, so that both sides are compared in the same form. Case is not folded: the
    // pairs are lower-case, and a set holding only "E" and "N" would not yield "en".
    QSet<QString> normalized;
    normalized.reserve(characters.size());
    for (const QString& character : characters)
        normalized.insert(text::nfc(character));
    for (const BigramWeight& entry : commonBigrams(languageCode)) {
        bool allIn = true;
        // The pair is split into whole characters rather than QChars, so that an accented letter
        // is tested as one unit. "tä" needs "ä" itself in the set; having "a" is not enough.
        for (const QString& character : text::graphemes(entry.bigram)) {
            if (!normalized.contains(text::nfc(character))) {
                // One character outside the set rules the pair out, so the rest of it need not be
                // looked at.
                allIn = false;
                break;
            }
        }
        // The entry is kept with its weight unchanged. After filtering the heaviest may be below
        // 100: with only e and r, German starts at "er" with 86. A caller that needs shares has to
        // work them out from the sum of what is left.
        if (allIn)
            kept.append(entry);
    }
    return kept;
}

// Maps the lower-case form of a German abbreviation to its proper spelling. The spelling is stored
// in full because upper-casing is not enough: "gmbh" becomes "GmbH". Keys are matched exactly and
// as whole words, so the caller must look up the lower-case form without punctuation or endings
// attached. Some keys are very short, such as "ag" and "un".
const QHash<QString, QString>& germanAbbreviations()
{
    // Built on the first call and shared from then on. A QHash keeps no order, so walking over the
    // table does not follow the order written here.
    static const QHash<QString, QString> table{
        {QStringLiteral("cdu"), QStringLiteral("CDU")}, {QStringLiteral("csu"), QStringLiteral("CSU")},
        {QStringLiteral("spd"), QStringLiteral("SPD")}, {QStringLiteral("fdp"), QStringLiteral("FDP")},
        {QStringLiteral("afd"), QStringLiteral("AfD")}, {QStringLiteral("ddr"), QStringLiteral("DDR")},
        {QStringLiteral("brd"), QStringLiteral("BRD")}, {QStringLiteral("eu"), QStringLiteral("EU")},
        {QStringLiteral("un"), QStringLiteral("UN")},   {QStringLiteral("uno"), QStringLiteral("UNO")},
        {QStringLiteral("ag"), QStringLiteral("AG")},   {QStringLiteral("gmbh"), QStringLiteral("GmbH")},
        {QStringLiteral("ard"), QStringLiteral("ARD")}, {QStringLiteral("zdf"), QStringLiteral("ZDF")},
        {QStringLiteral("swr"), QStringLiteral("SWR")}, {QStringLiteral("wdr"), QStringLiteral("WDR")},
        {QStringLiteral("mdr"), QStringLiteral("MDR")}, {QStringLiteral("ndr"), QStringLiteral("NDR")},
        {QStringLiteral("rbb"), QStringLiteral("RBB")}, {QStringLiteral("fc"), QStringLiteral("FC")},
        {QStringLiteral("vw"), QStringLiteral("VW")},   {QStringLiteral("bmw"), QStringLiteral("BMW")},
        {QStringLiteral("dax"), QStringLiteral("DAX")}, {QStringLiteral("dfb"), QStringLiteral("DFB")},
        {QStringLiteral("dgb"), QStringLiteral("DGB")},
    };
    return table;
}

// A fixed set of whole lower-case German words. Membership is an exact match: "jungen" is found,
// but "Jungen" and "jung" are not, so a word has to be lower-cased before the test and each
// inflected form needs its own entry.
const QSet<QString>& germanSuffixExceptions()
{
    static const QSet<QString> words{QStringLiteral("jungen"), QStringLiteral("ganzen")};
    return words;
}

}  // namespace tavlo
