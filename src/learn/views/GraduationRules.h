#pragma once

#include "engine/GraduationChoice.h"
#include "model/LearnProgress.h"
#include "settings/SpeedUnit.h"

#include <QString>

namespace tavlo {

// The rules of the graduation screen, free of widgets: which grades are
// earned and every text, looked up in the interface language at the call.
namespace Graduation {

enum class Grade { pass, honors, perfect };
inline constexpr Grade allGrades[] = {Grade::pass, Grade::honors, Grade::perfect};
inline constexpr GraduationChoice allChoices[] = {GraduationChoice::keepLearning, GraduationChoice::practice};

// A higher grade earns the lower ones: `perfect` alone earns all three.
bool isEarned(Grade grade, const GraduationMission& finalTest);
QString gradeName(Grade grade);
// The highest grade whose own flag is set; Pass when none is.
Grade highestReached(const GraduationMission& finalTest);

// "You Graduated!" before any grade was celebrated, else "New Grade Unlocked!".
QString titleText(const GraduationState& state);
// The first-graduation sentence, or the upgrade naming the highest grade.
QString subtitleText(const GraduationState& state);
// The headline, a space and the subtitle.
QString announcement(const GraduationState& state);

// "≥30 WPM" (times 5 in CPM), "≥97% accuracy", "100% accuracy".
QString speedRequirementText(qint64 wpm, SpeedUnit unit);
QString accuracyRequirementText(double accuracy);
QString perfectAccuracyText(double accuracy);
// A grade card's two lines.
QString speedLine(Grade grade, SpeedUnit unit);
QString accuracyLine(Grade grade);
// "Pass grade earned. ≥30 WPM, ≥97% accuracy." or "… grade, not reached. …".
QString gradeSpokenLabel(Grade grade, bool earned, SpeedUnit unit);

QString choiceTitle(GraduationChoice choice);
QString choiceSubtitle(GraduationChoice choice);

}  // namespace Graduation

}  // namespace tavlo
