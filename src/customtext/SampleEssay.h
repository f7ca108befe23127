#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The short essay about learning to touch type that the library of a
// language without built-in documents starts with. The bodies are compiled
// in at ":/SampleEssays/<code>.txt".
namespace tavlo::SampleEssay {

// The 21 typing languages in their fixed order; the four with built-in
// documents have no essay of their own.
const QStringList& languages();
// Position in languages() from 1 ("es" 2, "pl" 19); 1 for any other code.
int index(const QString& languageCode);
// Empty for a code without an essay.
QString title(const QString& languageCode);
// Read once per code and kept; empty for a code without an essay. Any
// thread.
QString body(const QString& languageCode);
// The earlier title of each language's essay: an essay still named by one
// of them is given the current title.
const QSet<QString>& legacyTitles();
// The profile "default" keeps the essay ids of earlier versions (a fixed
// prefix and the index as two hex digits); any other profile gets
// deterministicId("tavlo.sample.<code>.<profile>").
QString textId(const QString& languageCode, const QString& profileId);

}  // namespace tavlo::SampleEssay
